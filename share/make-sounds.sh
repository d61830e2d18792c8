#!/usr/bin/env bash
# Makes the shipped sounds once; the results are committed, so building never needs
# espeak-ng. Needs espeak-ng, sox and python3.
#   ask.wav   the default greeting, spoken Mandarin, line voice format
#   静音.wav  one second of digital silence, line voice format
#   ph.wav    the ring played on the sound card for an incoming call
# Line voice format: PCM 8000 Hz 16-bit mono in RIFF/WAVE with an 18-byte "fmt " chunk
# (extra size 0), which the line's voice code writes and expects.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

line_wave() { # raw s16le 8000 mono in $1 -> RIFF with an 18-byte fmt chunk in $2
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
fmt = struct.pack('<HHIIHHH', 1, 1, 8000, 16000, 2, 16, 0)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
if len(data) % 2:
    body += b'\0'
open(sys.argv[2], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
}

espeak-ng -v cmn -s 150 -w "$tmp/ask22k.wav" "您好，这里是自动应答电话。留言请按1，发传真请按2，听音乐请按星号键。"
# A little quiet before and after, level normalised below full scale.
sox "$tmp/ask22k.wav" -t raw -e signed-integer -b 16 -c 1 -r 8000 "$tmp/ask.raw" \
  norm -3 pad 0.3 0.5
line_wave "$tmp/ask.raw" ask.wav

# -D: no dither, or the "silence" would be low-level noise.
sox -D -n -t raw -e signed-integer -b 16 -c 1 -r 8000 "$tmp/silence.raw" trim 0 1
line_wave "$tmp/silence.raw" 静音.wav

# Two rings of a telephone bell: 440 + 480 Hz warbled at 20 Hz, 1 s on, 0.6 s off.
sox -n -r 22050 -b 16 -c 1 "$tmp/ring.wav" synth 1 sine 440 sine 480 channels 1 tremolo 20 90 gain -6 fade 0.02 1 0.05
sox -D -n -r 22050 -b 16 -c 1 "$tmp/gap.wav" trim 0 0.6
sox "$tmp/ring.wav" "$tmp/gap.wav" "$tmp/ring.wav" "$tmp/gap.wav" ph.wav
