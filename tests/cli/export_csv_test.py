#!/usr/bin/env python3
"""motorsctl export-csv and backups, driven as the accountant's helper would:
the files open in Python's csv reader (as a spreadsheet would read them) with
their columns and Indian-script texts, a date range keeps its own rows, and a
reset leaves a safety copy that `backups` lists and `restore-backup` takes back.

  export_csv_test.py MOTORSCTL
"""

import csv
import io
import os
import subprocess
import sys
import tempfile

ctl = sys.argv[1]


def run(store, *args, ok=True):
    p = subprocess.run([ctl, "--prefs", store, "--yes", *args], capture_output=True, text=True)
    if ok and p.returncode != 0:
        sys.exit(f"{args}: exit {p.returncode}\n{p.stderr}")
    return p


def rows(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f))


with tempfile.TemporaryDirectory() as tmp:
    store = os.path.join(tmp, "store")
    run(store, "reset-demo")
    vid = run(store, "add-vehicle", "--make", "Tata", "--model", "नेक्सॉन", "--reg", "MH 12 AB 0001").stdout.strip()
    run(store, "sell", vid, "700000", "--buyer", "सीता, \"दीदी\"", "--paid", "200000")

    out = os.path.join(tmp, "csv")
    listed = run(store, "export-csv", "--out", out).stdout.split()
    assert [os.path.basename(p) for p in listed] == [
        "sales.csv", "payments.csv", "job_bills.csv", "expenses.csv", "purchase_orders.csv", "parts_stock.csv"
    ], listed
    with open(os.path.join(out, "sales.csv"), "rb") as f:
        assert f.read(3) == b"\xef\xbb\xbf", "no byte order mark"
    sales = rows(os.path.join(out, "sales.csv"))
    header = sales[0]
    assert header[:4] == ["Sale date", "Vehicle", "Registration", "Buyer"], header
    assert all(len(r) == len(header) for r in sales), sales
    mine = [r for r in sales if r[2] == "MH 12 AB 0001"]
    assert len(mine) == 1, sales
    sale = dict(zip(header, mine[0]))
    assert sale["Buyer"] == "सीता, \"दीदी\"", sale
    assert "नेक्सॉन" in sale["Vehicle"], sale
    assert (sale["Sale price"], sale["Paid"], sale["Balance"]) == ("700000", "200000", "500000"), sale

    stock = rows(os.path.join(out, "parts_stock.csv"))
    assert len(stock) > 1 and all(len(r) == len(stock[0]) for r in stock)

    # A range far in the past keeps only the header of the dated files.
    old = os.path.join(tmp, "old")
    run(store, "export-csv", "--out", old, "--from", "2000-01-01", "--to", "2000-12-31")
    for name in ("sales.csv", "payments.csv", "job_bills.csv", "expenses.csv", "purchase_orders.csv"):
        assert len(rows(os.path.join(old, name))) == 1, name
    bad = run(store, "export-csv", "--out", old, "--from", "2025-13-01", ok=False)
    assert bad.returncode != 0 and "yyyy-mm-dd" in bad.stderr, bad.stderr

    # A reset leaves a safety copy of what was there; restoring it brings the sale back.
    before = run(store, "show").stdout
    run(store, "reset-demo")
    assert run(store, "show").stdout != before
    listing = run(store, "backups").stdout.strip().splitlines()
    copies = [line.split("\t") for line in listing if "\tbefore reset\t" in line]
    assert copies, listing
    newest = copies[0]
    assert "6 vehicles" in newest[3], newest
    run(store, "restore-backup", newest[0])
    assert run(store, "show").stdout == before

print("export-csv and backups work")
