#!/usr/bin/python3
"""Reads an .xls file with xlrd, an independent reader, and prints what it found as JSON.

    xls_check.py FILE [--head N]   sheets: name, size, the first N rows (all by default) and the
                                   last row; each cell as [type, value, number format]
    xls_check.py FILE --stream     the compound file's "Workbook" stream: size and SHA-1

Anything xlrd writes to its log (it warns about damaged containers and records) is returned
under "log", so the caller can insist that it stays empty.
"""
import hashlib
import io
import json
import sys

import xlrd

TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def cell_json(book, sheet, row, col):
    cell = sheet.cell(row, col)
    value = cell.value
    if cell.ctype == xlrd.XL_CELL_DATE:
        value = xlrd.xldate.xldate_as_datetime(value, book.datemode).isoformat()
    fmt = ""
    if cell.ctype not in (xlrd.XL_CELL_EMPTY,):
        xf = book.xf_list[cell.xf_index]
        fmt = book.format_map[xf.format_key].format_str
    return [TYPES[cell.ctype], value, fmt]


def row_json(book, sheet, row):
    return [cell_json(book, sheet, row, col) for col in range(sheet.ncols)]


def dump_workbook(path, head):
    log = io.StringIO()
    book = xlrd.open_workbook(path, logfile=log, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        count = sheet.nrows if head is None else min(head, sheet.nrows)
        sheets.append({
            "name": sheet.name,
            "nrows": sheet.nrows,
            "ncols": sheet.ncols,
            "rows": [row_json(book, sheet, r) for r in range(count)],
            "last": row_json(book, sheet, sheet.nrows - 1) if sheet.nrows else [],
        })
    return {"log": log.getvalue(), "sheets": sheets}


def dump_stream(path):
    log = io.StringIO()
    with open(path, "rb") as f:
        data = f.read()
    doc = xlrd.compdoc.CompDoc(data, logfile=log)
    stream = doc.get_named_stream("Workbook")
    return {"log": log.getvalue(), "size": len(stream),
            "sha1": hashlib.sha1(stream).hexdigest(), "fileSize": len(data)}


def main(argv):
    path = argv[1]
    if "--stream" in argv:
        result = dump_stream(path)
    else:
        head = int(argv[argv.index("--head") + 1]) if "--head" in argv else None
        result = dump_workbook(path, head)
    json.dump(result, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main(sys.argv)
