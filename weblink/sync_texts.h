#pragma once

// The fixed texts the link reports. They reach the user through t() where
// they are shown, so they are kept in English here.

namespace motors::sync_text {

// Marks a text for the catalogue check, as the app's own marker does.
constexpr const char* tr_noop(const char* english) { return english; }

inline constexpr const char* kSignInFirst = tr_noop("Please sign in first.");
inline constexpr const char* kBadAnswer = tr_noop("The website did not answer properly.");
inline constexpr const char* kSomethingWrong = tr_noop("Something went wrong.");
inline constexpr const char* kNoConnection = tr_noop("Could not reach the server. Check your internet connection.");
// Something on this device went wrong with an answer that did arrive.
inline constexpr const char* kLocalFailure = tr_noop("The website's answer could not be used; nothing was changed.");
// The answer was taken, but this computer could not save it (a full or
// read-only disk); the next exchange asks for the same records again.
inline constexpr const char* kNotSaved =
    tr_noop("The records from the website could not be saved on this computer (is the disk full?). The next sync "
            "fetches them again.");
inline constexpr const char* kNoAnswer = tr_noop("The website did not answer in time. Try again later.");
inline constexpr const char* kCutShort =
    tr_noop("The website broke off the connection before its answer was complete. Try again.");
inline constexpr const char* kRedirected =
    tr_noop("The website sent this app to another address. Check the website address.");
inline constexpr const char* kAlreadyRunning = tr_noop("A sync is already running.");
inline constexpr const char* kBadAddress = tr_noop("The website address is not valid.");
inline constexpr const char* kInsecureAddress =
    tr_noop("The website address must begin with https:// (plain http:// only for this computer).");

}  // namespace motors::sync_text
