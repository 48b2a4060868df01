#pragma once

// The forms of a job card: a new job card, a line (a stock part or a free item),
// labour and discount, a payment; the line's remove button and the status
// message to the customer.

#include <cstdint>
#include <string>

#include "app/app_export.h"

class QString;
class QWidget;

namespace motors {

class FormSheet;
class MotorStore;
class MotorsApp;

APP_EXPORT FormSheet* openNewJobForm(QWidget* screen, MotorStore& store);
// Null when the job is gone.
APP_EXPORT FormSheet* openJobLineForm(QWidget* screen, MotorStore& store, int64_t jobId);
APP_EXPORT FormSheet* openLabourForm(QWidget* screen, MotorStore& store, int64_t jobId);
APP_EXPORT FormSheet* openJobPaymentForm(QWidget* screen, MotorStore& store, int64_t jobId);

// Takes a line off its job; a line issued from stock gives its quantity back
// to the part. False when the line is gone.
APP_EXPORT bool removeJobLine(MotorStore& store, int64_t lineId);
// What a save does when its job was delivered and paid meanwhile: says it
// must be reopened first and lets the form close.
APP_EXPORT bool jobLockedNow(QWidget* screen);

// The chat link carrying the job's status and public link to its contact;
// empty when the job has no contact or no public link.
APP_EXPORT QString jobStatusLink(const MotorsApp& app, int64_t jobId);
// Opens that link in the chat application; false when there is none.
APP_EXPORT bool sendJobStatus(const MotorsApp& app, int64_t jobId);

}  // namespace motors
