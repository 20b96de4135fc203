#!/usr/bin/env python3
"""Score `spektrum-cli peaks` against a reference peak list.

usage: tools/score_peaks.py CLI SPECTRUM REFERENCE --ratio R [--margin KEV] [--reference-scale]
                            [-v] [-- PEAKS-OPTIONS...]

REFERENCE has one peak a line: energy (keV), its uncertainty, net area, its
standard uncertainty, and 1 when the peak takes part in the comparison (0: it
does not). R is the ratio of the reference measurement's counting time to the
spectrum's: the reference areas are scaled to the spectrum, their
uncertainties about sqrt(R) smaller than the spectrum's own.

The rules are the published ones of the intercomparisons these reference
lists come from:
  - a reported peak matches a reference peak within
    max(2 sqrt(dE_ref^2 + dE^2), FWHM / 2) of its energy (the nearest pairs
    first, each peak used once);
  - a match scores z = (A - A_ref) / sqrt(dA^2 + dA_ref^2);
  - a reference peak not found scores z = A_ref / (sqrt(R) dA_ref);
  - a reported peak with no reference peak scores z = A / dA;
  - the reduced chi-square is the mean of z^2, per group (matched peaks with
    A/dA > 10; smaller ones on a high continuum, 3 net < gross; smaller ones
    on a low continuum; misses; false hits) and over all.
With --reference-scale the peaks are first searched with the options given
(a rough --calib among them), then the spectrum is calibrated on the
reference's own energies of its strong peaks (expected A/dA above 20, found
within 3 keV), a quadratic through them, and searched again: the comparison
is of areas, and a reference list's energies may lie a keV off the nuclide
data at a few MeV, more than half a FWHM.
Only significant peaks count as reported. Reference peaks marked 0 are
neither missed nor false when a peak falls on them. The search runs over the
reference's energies widened by --margin keV (default 2) on each side.
"""
import json
import math
import subprocess
import sys


def search(cli, spectrum, lo, hi, extra):
    """The significant peaks of one run of `peaks`, or None after its messages."""
    cmd = [cli, "peaks", spectrum, "--lo", str(lo), "--hi", str(hi)] + extra
    run = subprocess.run(cmd, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        return None
    return [p for p in json.loads(run.stdout)["peaks"] if p["significant"]]


def solve3(m, v):
    """Solution of a 3x3 linear system by elimination with pivoting."""
    a = [row[:] + [x] for row, x in zip(m, v)]
    for i in range(3):
        piv = max(range(i, 3), key=lambda r: abs(a[r][i]))
        a[i], a[piv] = a[piv], a[i]
        if a[i][i] == 0:
            return None
        for r in range(3):
            if r != i:
                f = a[r][i] / a[i][i]
                for c in range(i, 4):
                    a[r][c] -= f * a[i][c]
    return [a[i][3] / a[i][i] for i in range(3)]


def reference_scale(found, refs, ratio):
    """(aa, bb, cc) of E = bb + aa c + cc c^2 through the strong reference peaks."""
    xs, ys = [], []
    for r in refs:
        if not r["use"] or r["a"] / (math.sqrt(ratio) * r["da"]) < 20:
            continue
        near = [p for p in found if abs(p["energy"] - r["e"]) < 3]
        if near:
            p = max(near, key=lambda p: p["area"])
            xs.append(p["centroid"])
            ys.append(r["e"])
    if len(xs) < 4:
        return None
    m = [[sum(x ** (i + j) for x in xs) for j in range(3)] for i in range(3)]
    v = [sum(y * x ** i for x, y in zip(xs, ys)) for i in range(3)]
    c = solve3(m, v)
    return None if c is None else (c[1], c[0], c[2])


def main(argv):
    extra = []
    if "--" in argv:
        at = argv.index("--")
        argv, extra = argv[:at], argv[at + 1:]
    verbose = "-v" in argv
    rescale = "--reference-scale" in argv
    argv = [a for a in argv if a not in ("-v", "--reference-scale")]
    opts = {"--ratio": None, "--margin": "2"}
    pos = []
    i = 0
    while i < len(argv):
        if argv[i] in opts:
            opts[argv[i]] = argv[i + 1]
            i += 2
        else:
            pos.append(argv[i])
            i += 1
    if len(pos) != 3 or opts["--ratio"] is None:
        sys.stderr.write(__doc__)
        return 1
    cli, spectrum, reference = pos
    ratio = float(opts["--ratio"])
    margin = float(opts["--margin"])

    refs = []
    with open(reference) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 5:
                continue
            e, de, a, da, use = (float(x) for x in parts[:5])
            refs.append({"e": e, "de": de, "a": a, "da": da, "use": use != 0})
    lo = min(r["e"] for r in refs) - margin
    hi = max(r["e"] for r in refs) + margin
    found = search(cli, spectrum, lo, hi, extra)
    if found is None:
        return 2
    if rescale:
        cal = reference_scale(found, refs, ratio)
        if cal is None:
            sys.stderr.write("too few strong peaks to calibrate on the reference\n")
            return 2
        print("calibration on the reference: --calib %.9g,%.9g,%.6g" % cal)
        rest = []
        i = 0
        while i < len(extra):
            if extra[i] == "--calib":
                i += 2
                continue
            rest.append(extra[i])
            i += 1
        found = search(cli, spectrum, lo, hi, rest + ["--calib", "%.12g,%.12g,%.12g" % cal])
        if found is None:
            return 2

    pairs = []
    for i, p in enumerate(found):
        due = p["energyUnc"] or 0.0
        for j, r in enumerate(refs):
            tol = max(2 * math.hypot(r["de"], due), p["fwhm"] / 2)
            d = abs(p["energy"] - r["e"])
            if d <= tol:
                pairs.append((d, i, j))
    pairs.sort()
    peak_of_ref, ref_of_peak = {}, {}
    for d, i, j in pairs:
        if i in ref_of_peak or j in peak_of_ref:
            continue
        ref_of_peak[i] = j
        peak_of_ref[j] = i

    groups = {"strong": [], "small, high continuum": [], "small, low continuum": [],
              "missed": [], "false": []}
    for j, r in enumerate(refs):
        if not r["use"]:
            continue
        expected = r["a"] / (math.sqrt(ratio) * r["da"])
        if j not in peak_of_ref:
            groups["missed"].append((r["e"], expected))
            continue
        p = found[peak_of_ref[j]]
        z = (p["area"] - r["a"]) / math.hypot(p["areaUnc"], r["da"])
        if expected > 10:
            g = "strong"
        elif 3 * p["area"] < p["area"] + p["continuum"]:
            g = "small, high continuum"
        else:
            g = "small, low continuum"
        groups[g].append((r["e"], z))
    for i, p in enumerate(found):
        if i not in ref_of_peak:
            groups["false"].append((p["energy"], p["area"] / p["areaUnc"]))

    total_n, total_z2 = 0, 0.0
    for name, zs in groups.items():
        z2 = sum(z * z for _, z in zs)
        total_n += len(zs)
        total_z2 += z2
        chi2 = z2 / len(zs) if zs else float("nan")
        print(f"{name:24s} n {len(zs):4d}  chi2 {chi2:8.2f}")
        if verbose:
            for e, z in sorted(zs):
                print(f"    {e:9.2f} keV  z {z:7.2f}")
    print(f"{'all':24s} n {total_n:4d}  chi2 {total_z2 / max(total_n, 1):8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
