#!/usr/bin/env python3
"""Merge per-region alleq statistics reports into the report of the whole file.

usage: merge_statistics.py OUTPUT REPORT...   (reports in region order)

General figures: the starting and ending points are those of the whole file
(0, open), whatever each region's were; the number of samples is the largest seen (a region without variants reports
0), variants and missing alleles are summed. Per-variant rows are
concatenated in region order; per-sample rows are summed by name, written in
byte order of the names, and the monomorphic warning is recomputed.
"""
import sys

VARIANT_HEADER = "Variant\tHomozygous\tHeterozygous\tmissings\tdouble-missings"
SAMPLE_HEADER = "Sample\tHomozygous\tHeterozygous\tmissings\tdouble-missings"


def parse(path):
    with open(path, "rb") as handle:
        lines = handle.read().decode("utf-8", "surrogateescape").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    report = {"points": [], "samples": 0, "variants": 0, "missing": 0, "variant_rows": [], "sample_rows": []}
    section = "general"
    for line in lines[2:]:
        if line == "Statistics per variant":
            section = "variants"
        elif line == "Statistics per sample":
            section = "samples"
        elif line in ("", VARIANT_HEADER, SAMPLE_HEADER):
            continue
        elif section == "general":
            key, _, value = line.partition(": ")
            if key in ("Starting point", "Ending point"):
                report["points"].append(line)
            elif key == "Number of samples":
                report["samples"] = int(value)
            elif key == "Number of variants":
                report["variants"] = int(value)
            elif key == "Number of missing alleles":
                report["missing"] = int(value)
        elif section == "variants":
            report["variant_rows"].append(line)
        else:
            fields = line.split("\t")
            report["sample_rows"].append((fields[0], [int(x) for x in fields[1:5]]))
    return report


def merge(paths):
    reports = [parse(path) for path in paths]
    out = ["alleq::statistics", "General info"]
    out += ["Starting point: 0", "Ending point: 0"]
    out.append("Number of samples: %d" % max((r["samples"] for r in reports), default=0))
    out.append("Number of variants: %d" % sum(r["variants"] for r in reports))
    out.append("Number of missing alleles: %d" % sum(r["missing"] for r in reports))
    out += ["", "Statistics per variant", VARIANT_HEADER]
    for report in reports:
        out += report["variant_rows"]
    out += ["", "Statistics per sample", SAMPLE_HEADER]
    totals = {}
    for report in reports:
        for name, counts in report["sample_rows"]:
            sums = totals.setdefault(name, [0, 0, 0, 0])
            for i, count in enumerate(counts):
                sums[i] += count
    for name in sorted(totals, key=lambda n: n.encode("utf-8", "surrogateescape")):
        counts = totals[name]
        row = "\t".join([name] + [str(c) for c in counts])
        out.append(row + ("\twarning:monomorphic" if counts[1] == 0 else ""))
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    text = merge(sys.argv[2:])
    with open(sys.argv[1], "wb") as handle:
        handle.write(text.encode("utf-8", "surrogateescape"))
