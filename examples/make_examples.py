#!/usr/bin/env python3
"""Writes the example data of examples/ (seeded, so the files never change).

    python3 examples/make_examples.py [OUTDIR]

calls.vcf        raw diploid calls of 7 samples on chr1 and chr2
phased.vcf       phased calls of 5 samples on chr1, REF taken from reference.fa
reference.fa     one 1,000-base record, chr1
segments.bed     three segments of chr1 (1-based, inclusive)
populations.txt  sample,population for every sample of calls.vcf
"""
import math
import os
import random
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20261215)

CALL_SAMPLES = ["ind01", "ind02", "ind03", "ind04", "ind05", "ind06", "ind07"]
POPULATIONS = {"ind01": "coast", "ind02": "coast", "ind03": "coast",
               "ind04": "inland", "ind05": "inland",
               "ind06": "island", "ind07": "island"}
PHASED_SAMPLES = ["hap01", "hap02", "hap03", "hap04", "hap05"]
BASES = "ACGT"


def write(name, text):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write(text)


# ---------------------------------------------------------------- genotypes

def genotype_order(n_alleles):
    """VCF order of the diploid genotypes: j/k for k in 0..n-1, j in 0..k."""
    return [(j, k) for k in range(n_alleles) for j in range(k + 1)]


def phred_likelihoods(ad, n_alleles, err=0.01):
    """PL of every genotype from the allele depths, normalised to best = 0."""
    logs = []
    for a, b in genotype_order(n_alleles):
        ll = 0.0
        for allele, reads in enumerate(ad):
            p = ((1 - err) if allele == a else err / 3) * 0.5 + \
                ((1 - err) if allele == b else err / 3) * 0.5
            ll += reads * math.log10(p)
        logs.append(ll)
    best = max(logs)
    return [min(int(round(-10 * (x - best))), 9999) for x in logs]


def sample_column(gt, n_alleles, depth, bias=0.5, sep="/"):
    a, b = gt
    ad = [0] * n_alleles
    for _ in range(depth):
        if rng.random() < 0.01:  # sequencing error
            ad[rng.randrange(n_alleles)] += 1
        elif a == b:
            ad[a] += 1
        else:
            ad[a if rng.random() < bias else b] += 1
    pl = phred_likelihoods(ad, n_alleles)
    gq = min(99, sorted(pl)[1])
    return f"{a}{sep}{b}:{','.join(map(str, ad))}:{depth}:{gq}:{','.join(map(str, pl))}"


def draw_genotype(freqs):
    def one():
        r, acc = rng.random(), 0.0
        for i, f in enumerate(freqs):
            acc += f
            if r < acc:
                return i
        return len(freqs) - 1
    return tuple(sorted((one(), one())))


# ---------------------------------------------------------------- calls.vcf

def info_values(fail):
    v = {
        "QD": rng.uniform(8, 32),
        "FS": rng.choice([0.0, 0.0, rng.uniform(0, 12)]),
        "SOR": rng.uniform(0.4, 2.2),
        "MQ": rng.uniform(55, 60),
        "MQRankSum": rng.uniform(-1.6, 1.6),
        "ReadPosRankSum": rng.uniform(-0.8, 2.5),
    }
    bad = {"QD": rng.uniform(0.3, 1.9), "FS": rng.uniform(61, 140), "SOR": rng.uniform(3.2, 7.5),
           "MQ": rng.uniform(22, 39), "MQRankSum": rng.choice([rng.uniform(-9, -2.6), rng.uniform(2.6, 5)]),
           "ReadPosRankSum": rng.choice([rng.uniform(-4, -1.1), rng.uniform(3.6, 6)])}
    for key in fail:
        v[key] = bad[key]
    return v


def make_calls():
    sites = []
    # distinct positions on both chromosomes (chr2 lies further out)
    pos1 = sorted(rng.sample(range(12000, 98000), 30))
    pos2 = sorted(rng.sample(range(105000, 190000), 20))
    kinds = ["snp"] * 38 + ["del"] * 4 + ["ins"] * 3 + ["multi"] * 5
    rng.shuffle(kinds)
    fail_plan = (["QD"], ["FS"], ["SOR"], ["MQ"], ["MQRankSum"], ["ReadPosRankSum"],
                 ["FS", "QD"], ["MQ", "SOR"], ["ReadPosRankSum"], ["QD"])
    fail_sites = set(rng.sample(range(50), len(fail_plan)))
    fail_iter = iter(fail_plan)
    lines = []
    for i, (chrom, pos) in enumerate([("chr1", p) for p in pos1] + [("chr2", p) for p in pos2]):
        kind = kinds[i]
        ref = rng.choice(BASES)
        if kind == "snp":
            alts = [rng.choice([b for b in BASES if b != ref])]
        elif kind == "multi":
            alts = rng.sample([b for b in BASES if b != ref], 2)
            if rng.random() < 0.4:  # a SNP and a deletion at one site
                ref = ref + "".join(rng.choice(BASES) for _ in range(2))
                alts = [ref[0], rng.choice([b for b in BASES if b != ref[0]]) + ref[1:]]
        elif kind == "del":
            ref = ref + "".join(rng.choice(BASES) for _ in range(rng.randint(1, 4)))
            alts = [ref[0]]
        else:
            alts = [ref + "".join(rng.choice(BASES) for _ in range(rng.randint(1, 3)))]
        n = len(alts) + 1
        if n == 2:
            q = rng.choice([0.05, 0.15, 0.3, 0.5, 0.7, 0.95])
            freqs = [1 - q, q]
        else:
            freqs = [0.5, 0.3, 0.2]
        cols, depth_sum, called = [], 0, []
        for s in range(len(CALL_SAMPLES)):
            r = rng.random()
            if r < 0.06:
                cols.append("./.")
                continue
            if r < 0.10:
                cols.append("./.:" + ",".join(["0"] * n) + ":0:.:" + ",".join(["0"] * (n * (n + 1) // 2)))
                continue
            gt = draw_genotype(freqs)
            depth = max(1, int(rng.gauss(22, 8)))
            if rng.random() < 0.12:
                depth = rng.randint(2, 7)           # low depth
            bias = 0.5
            if gt[0] != gt[1] and rng.random() < 0.2:
                bias = rng.choice([0.1, 0.88])      # allelic imbalance
            sep = "|" if rng.random() < 0.05 else "/"
            col = sample_column(gt, n, depth, bias, sep)
            cols.append(col)
            depth_sum += depth
            called.append(gt)
        an = 2 * len(called)
        ac = [sum(g.count(k) for g in called) for k in range(1, n)]
        if an == 0 or sum(ac) == 0:  # keep every site polymorphic in at least the INFO
            ac = [1] + ac[1:]
            an = max(an, 2)
        has_het = any(g[0] != g[1] for g in called)
        fail = next(fail_iter) if i in fail_sites else []
        v = info_values(fail)
        info = [f"AC={','.join(map(str, ac))}",
                f"AF={','.join(f'{x / an:.3f}' for x in ac)}",
                f"AN={an}", f"DP={depth_sum}", f"FS={v['FS']:.3f}", f"MQ={v['MQ']:.2f}"]
        if has_het or "MQRankSum" in fail:
            info.append(f"MQRankSum={v['MQRankSum']:.3f}")
        info.append(f"QD={v['QD']:.2f}")
        if has_het or "ReadPosRankSum" in fail:
            info.append(f"ReadPosRankSum={v['ReadPosRankSum']:.3f}")
        info.append(f"SOR={v['SOR']:.3f}")
        qual = max(30.0, v["QD"] * max(depth_sum, 1) * 0.6)
        filt = "PASS" if rng.random() < 0.3 else "."
        vid = f"rs{rng.randint(100000, 99999999)}" if rng.random() < 0.4 else "."
        lines.append("\t".join([chrom, str(pos), vid, ref, ",".join(alts), f"{qual:.2f}", filt,
                                ";".join(info), "GT:AD:DP:GQ:PL"] + cols))
    header = [
        "##fileformat=VCFv4.2",
        '##FILTER=<ID=PASS,Description="All filters passed">',
        '##FORMAT=<ID=AD,Number=R,Type=Integer,Description="Allelic depths for the ref and alt alleles in the order listed">',
        '##FORMAT=<ID=DP,Number=1,Type=Integer,Description="Approximate read depth (reads with MQ=255 or with bad mates are filtered)">',
        '##FORMAT=<ID=GQ,Number=1,Type=Integer,Description="Genotype Quality">',
        '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">',
        '##FORMAT=<ID=PL,Number=G,Type=Integer,Description="Normalized, Phred-scaled likelihoods for genotypes">',
        '##INFO=<ID=AC,Number=A,Type=Integer,Description="Allele count in genotypes, for each ALT allele, in the same order as listed">',
        '##INFO=<ID=AF,Number=A,Type=Float,Description="Allele Frequency, for each ALT allele, in the same order as listed">',
        '##INFO=<ID=AN,Number=1,Type=Integer,Description="Total number of alleles in called genotypes">',
        '##INFO=<ID=DP,Number=1,Type=Integer,Description="Approximate read depth; some reads may have been filtered">',
        '##INFO=<ID=FS,Number=1,Type=Float,Description="Phred-scaled p-value using Fisher\'s exact test to detect strand bias">',
        '##INFO=<ID=MQ,Number=1,Type=Float,Description="RMS Mapping Quality">',
        '##INFO=<ID=MQRankSum,Number=1,Type=Float,Description="Z-score From Wilcoxon rank sum test of Alt vs. Ref read mapping qualities">',
        '##INFO=<ID=QD,Number=1,Type=Float,Description="Variant Confidence/Quality by Depth">',
        '##INFO=<ID=ReadPosRankSum,Number=1,Type=Float,Description="Z-score from Wilcoxon rank sum test of Alt vs. Ref read position bias">',
        '##INFO=<ID=SOR,Number=1,Type=Float,Description="Symmetric Odds Ratio of 2x2 contingency table to detect strand bias">',
        "##contig=<ID=chr1,length=248956422>",
        "##contig=<ID=chr2,length=242193529>",
        "##source=alleq example data (examples/make_examples.py)",
        "\t".join(["#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT"] + CALL_SAMPLES),
    ]
    write("calls.vcf", "\n".join(header + lines) + "\n")
    write("populations.txt", "".join(f"{s},{POPULATIONS[s]}\n" for s in CALL_SAMPLES))


# ------------------------------------------------- reference, phased, segments

def make_reference(length=1000):
    # some GC drift so it does not look uniform
    seq, gc = [], 0.42
    for _ in range(length):
        gc = min(0.65, max(0.3, gc + rng.uniform(-0.02, 0.02)))
        seq.append(rng.choice("GC") if rng.random() < gc else rng.choice("AT"))
    seq = "".join(seq)
    body = "\n".join(seq[i:i + 60] for i in range(0, length, 60))
    write("reference.fa", ">chr1\n" + body + "\n")
    return seq


def make_phased(ref):
    lines, pos = [], 18
    while True:
        pos += rng.randint(12, 48)
        if pos > len(ref) - 20:
            break
        r = rng.random()
        base = ref[pos - 1]
        span = rng.randint(2, 5)
        if r < 0.12 and ref[pos - 2] != ref[pos + span - 2]:
            # deletion of 1-4 bases after the anchor, left-aligned
            refal, alts = ref[pos - 1:pos - 1 + span], [base]
        elif r < 0.22:                     # insertion after the anchor, left-aligned
            ins = "".join(rng.choice(BASES) for _ in range(rng.randint(0, 3)))
            refal, alts = base, [base + ins + rng.choice([b for b in BASES if b != base])]
        elif r < 0.28:                     # two alternative bases
            refal, alts = base, rng.sample([b for b in BASES if b != base], 2)
        else:
            refal, alts = base, [rng.choice([b for b in BASES if b != base])]
        freqs = [0.6, 0.4] if len(alts) == 1 else [0.5, 0.3, 0.2]
        gts = []
        for _ in PHASED_SAMPLES:
            h = []
            for _ in range(2):
                x, acc, pick = rng.random(), 0.0, len(freqs) - 1
                for k, f in enumerate(freqs):
                    acc += f
                    if x < acc:
                        pick = k
                        break
                h.append(pick)
            gts.append(f"{h[0]}|{h[1]}")
        vid = f"rs{rng.randint(100000, 99999999)}" if rng.random() < 0.3 else "."
        lines.append("\t".join(["chr1", str(pos), vid, refal, ",".join(alts), "60", "PASS", ".", "GT"] + gts))
        pos += len(refal) - 1              # keep records from overlapping
    header = [
        "##fileformat=VCFv4.2",
        '##FILTER=<ID=PASS,Description="All filters passed">',
        '##FORMAT=<ID=GT,Number=1,Type=String,Description="Phased Genotype">',
        f"##contig=<ID=chr1,length={len(ref)}>",
        "##reference=reference.fa",
        "##source=alleq example data (examples/make_examples.py)",
        "\t".join(["#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT"] + PHASED_SAMPLES),
    ]
    write("phased.vcf", "\n".join(header + lines) + "\n")


def make_segments():
    write("segments.bed", "chr1\t101\t250\nchr1\t401\t520\nchr1\t701\t880\n")


if __name__ == "__main__":
    make_calls()
    make_phased(make_reference())
    make_segments()
