"""The independent reader and writer of the database tests: Debian's python3-dbf.

python_dbf.py read TABLE    prints the table as JSON: its fields, and each record's values and
                            deleted flag (dates as YYYYMMDD, blanks for an empty one).
python_dbf.py write TABLE   writes the people table with a memo file, its second record deleted.
"""
import json
import sys

import dbf


def value_of(value):
    if value is None:
        return ""
    if hasattr(value, "strftime"):
        return value.strftime("%Y%m%d")
    if isinstance(value, str):
        return value.rstrip()
    if isinstance(value, bool):
        return value
    return float(value)


def read(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    fields = []
    for name in table.field_names:
        info = table.field_info(name)
        fields.append([name.upper(), chr(info.field_type), info.length, info.decimal])
    records = []
    for record in table:
        records.append({"deleted": dbf.is_deleted(record),
                        "values": [value_of(record[name]) for name in table.field_names]})
    table.close()
    print(json.dumps({"fields": fields, "records": records}))


def write(path):
    table = dbf.Table(path, "NAME C(10); AGE N(3,0); PRICE N(8,2); BORN D; MEMBER L; NOTES M",
                      dbf_type="db3")
    table.open(dbf.READ_WRITE)
    table.append(("ANN", 30, 1.5, dbf.Date(1990, 1, 2), True, "first memo"))
    table.append(("BOB", 25, -2.25, None, False, "gone"))
    table.append(("CAROL", 41, 1000.75, dbf.Date(2000, 12, 31), False, ""))
    dbf.delete(table[1])
    table.close()


if __name__ == "__main__":
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2])
