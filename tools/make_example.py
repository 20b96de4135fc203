#!/usr/bin/env python3
"""Writes examples/example.mca: a synthetic soil gamma spectrum in the Amptek
MCA text format, 4096 values, for the README's first command and the read
benchmark; and examples/job/: an analysis job file "soil.ana" over three
synthetic soil samples and a background spectrum made the same way, for the
batch run of docs/job-files.md.

Lines: Pb-214 351.9, Bi-214 609.3, K-40 1460.8, Tl-208 2614.5 keV, the
annihilation line 511 keV and a small Cs-137 661.7 keV, on a falling
continuum, with Poisson noise from a fixed seed (the file is the same on every
run). Energy = BB + AA * channel, channel 1 being the first count.

The calibration is chosen so that the natural lines fall inside the search
windows of the known-line calibrations once those are scaled by the gain
factor the first read of a 4096-value file gives (4097 * 0.91 / 4096). The
annihilation window (490..525 nominal) overlaps the 351.9 keV window
(450..510), so no monotonic energy scale can serve both; the example serves
the uranium, thorium and potassium lines. Run with --check to see where each
line lands.
"""
import math
import os
import random
import struct
import sys

AA = 0.72  # keV per channel
BB = 27.9  # keV at channel 0
VALUES = 4096
SEED = 20240611

# (energy keV, area in counts, name)
LINES = [
    (351.9, 30000, "Pb-214"),
    (511.0, 6000, "annihilation"),
    (609.3, 26000, "Bi-214"),
    (661.7, 2500, "Cs-137"),
    (1460.8, 15000, "K-40"),
    (2614.5, 6000, "Tl-208"),
]

# Nominal search windows of the calibrations (energy, lo, hi).
WINDOWS = [
    (351.9, 450, 510),
    (609.3, 830, 950),
    (609.3, 820, 950),
    (1460.8, 2050, 2250),
    (2614.5, 3600, 3990),
    (511.0, 490, 525),
]


def channel(energy):
    return (energy - BB) / AA


def sigma_channels(energy):
    # A germanium detector: about 2.3 keV FWHM at 1.3 MeV.
    sigma_kev = 0.8 + 0.0005 * energy
    return sigma_kev / AA


def continuum(ch):
    # Compton continuum and scattered radiation falling with energy, a slow
    # tail and a flat floor; nothing below the threshold.
    if ch < 12:
        return 0.0
    return 6000.0 * math.exp(-ch / 450.0) + 60.0 * math.exp(-ch / 2500.0) + 3.0


def phi(x):
    return 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))


def expected(ch, lines=LINES, continuum_scale=1.0):
    value = continuum_scale * continuum(ch)
    for energy, area, _ in lines:
        c, s = channel(energy), sigma_channels(energy)
        value += area * (phi((ch + 0.5 - c) / s) - phi((ch - 0.5 - c) / s))
    return value


def poisson(rng, lam):
    if lam <= 0:
        return 0
    if lam < 50:
        # Knuth's product of uniforms.
        limit, k, p = math.exp(-lam), 0, 1.0
        while True:
            p *= rng.random()
            if p <= limit:
                return k
            k += 1
    return max(0, int(round(rng.gauss(lam, math.sqrt(lam)))))


def gain_factor():
    # What the reader stores: a 32-bit float.
    return struct.unpack("f", struct.pack("f", (VALUES + 1) * 0.91 / 4096))[0]


def check():
    g = gain_factor()
    ok = True
    for energy, lo, hi in WINDOWS:
        a, b = math.floor(g * lo), math.floor(g * hi)
        c = channel(energy)
        inside = a <= c <= b
        note = "" if inside else "  (outside)"
        if not inside and energy != 511.0:
            ok = False
        print(f"{energy:7.1f} keV at channel {c:7.1f}; window {lo}..{hi} -> {a}..{b}{note}")
    return ok


def write_mca(out, counts, live, description):
    header = [
        "<<PMCA SPECTRUM>>",
        "TAG - live_data_rev0",
        f"DESCRIPTION - {description}",
        "GAIN - 0.72",
        "THRESHOLD - 0",
        "LIVE_MODE - 0",
        f"PRESET_TIME - {live:.0f}",
        f"LIVE_TIME - {live:.2f}",
        f"REAL_TIME - {live * 1.00329:.2f}",
        "START_TIME - 06/11/2024 09:30:00",
        "SERIAL_NUMBER - 0",
        "<<CALIBRATION>>",
        "LABEL - keV",
        f"{channel(351.9) - 1:.1f} 351.9",
        f"{channel(2614.5) - 1:.1f} 2614.5",
        "<<DATA>>",
    ]
    trailer = [
        "<<END>>",
        "<<DP5 CONFIGURATION>>",
        "MCAC=4096;    MCA/MCS Channels",
        f"PRET={live:.0f};    Preset Time",
        "<<DP5 CONFIGURATION END>>",
    ]
    lines = header + [str(c) for c in counts] + trailer
    os.makedirs(os.path.dirname(out), exist_ok=True)
    # Amptek software writes CRLF line ends.
    with open(out, "w", newline="\r\n", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    print(f"wrote {os.path.normpath(out)}: {len(counts)} values, sum {sum(counts)}")


# The job's spectra: (file, live time s, continuum scale, seed, line areas
# by energy). The background counted a day; its lines are the detector's
# surroundings, without caesium.
JOB_SPECTRA = [
    ("bg.mca", 86400.0, 2.0, SEED + 1,
     {351.9: 9000, 511.0: 3000, 609.3: 8000, 661.7: 0, 1460.8: 12000, 2614.5: 4000}),
    ("sample_01.mca", 3600.0, 1.0, SEED + 2,
     {351.9: 30000, 511.0: 6000, 609.3: 26000, 661.7: 2500, 1460.8: 15000, 2614.5: 6000}),
    ("sample_02.mca", 3600.0, 1.0, SEED + 3,
     {351.9: 12000, 511.0: 4000, 609.3: 10500, 661.7: 7000, 1460.8: 21000, 2614.5: 3500}),
    ("sample_03.mca", 7200.0, 1.6, SEED + 4,
     {351.9: 48000, 511.0: 9000, 609.3: 41000, 661.7: 900, 1460.8: 26000, 2614.5: 11000}),
]

# The job: the first three lines are notes; the gain 3641 / 4000 = 0.91025 puts
# the calibration windows where the first read of a 4096-value file would.
JOB = """Spektrum example job: three soil samples and a background, HPGe
vonal: lines (energy keV, efficiency, emission probability); mode 3 = U-Th-K
ter: file, calibration mode, live time (s), mass (g); hatter: file, mode, time
vonal, 5, 0, 3641, 351.9, 0.035, 0.356, 609.3, 0.022, 0.455, 661.7, 0.020, 0.851, 1460.8, 0.0098, 0.107, 2614.5, 0.0058, 0.359
hatter, bg.mca, 3, 86400
ter, sample_01.mca, 3, 3600, 512.4
ter, sample_02.mca, 3, 3600, 498.0
cster, sample_03.mca, 3, 7200, 250.7
"""


def write_job(here):
    folder = os.path.join(here, "..", "examples", "job")
    for name, live, scale, seed, areas in JOB_SPECTRA:
        rng = random.Random(seed)
        lines = [(e, areas[e], n) for e, _, n in LINES]
        counts = [poisson(rng, expected(ch, lines, scale)) for ch in range(1, VALUES + 1)]
        write_mca(os.path.join(folder, name), counts, live,
                  f"Spektrum example job: {name[:-4]}, synthetic, HPGe")
    out = os.path.join(folder, "soil.ana")
    with open(out, "w", newline="\n", encoding="ascii") as f:
        f.write(JOB)
    print(f"wrote {os.path.normpath(out)}")


def main():
    if "--check" in sys.argv:
        sys.exit(0 if check() else 1)
    rng = random.Random(SEED)
    counts = [poisson(rng, expected(ch)) for ch in range(1, VALUES + 1)]
    here = os.path.dirname(os.path.abspath(__file__))
    write_mca(os.path.join(here, "..", "examples", "example.mca"), counts, 3600.0,
              "Spektrum example: synthetic soil sample, HPGe")
    write_job(here)


if __name__ == "__main__":
    main()
