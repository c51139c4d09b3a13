#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the soft click played when a note colour is chosen.

A few milliseconds of two decaying partials over a touch of low-passed
noise: short and quiet, more "tick" than "beep". Deterministic, so running
it again gives the same bytes.

    tools/generate_click_wav.py resources/sounds/click.wav
"""
import math
import struct
import sys

RATE = 44100
DURATION = 0.034  # seconds
PEAK = 0.42       # of full scale, before the player's own volume


def samples():
    n = int(RATE * DURATION)
    seed = 12345
    noise_lp = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.0004)
        body = math.exp(-t / 0.0045)
        tail_fade = min(1.0, (n - 1 - i) / (RATE * 0.004))
        tone = 0.65 * math.sin(2 * math.pi * 2350 * t) + 0.35 * math.sin(2 * math.pi * 3720 * t + 0.7)
        seed = (1103515245 * seed + 12345) & 0x7FFFFFFF
        white = seed / 0x3FFFFFFF - 1.0
        noise_lp += 0.25 * (white - noise_lp)
        transient = noise_lp * math.exp(-t / 0.0012)
        out.append(PEAK * attack * tail_fade * (body * tone + 0.5 * transient))
    return out


def wav_bytes(values):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, round(v * 32767)))) for v in values)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "click.wav"
    with open(path, "wb") as f:
        f.write(wav_bytes(samples()))


if __name__ == "__main__":
    main()
