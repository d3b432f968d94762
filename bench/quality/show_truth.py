#!/usr/bin/python3
"""Draws a page's truth over it: block rectangles (green, with their order),
line boxes (blue; ruby dashed), character boxes (red), non-text ink (grey).

  show_truth.py PAGE.truth.json OUT.png"""
import json
import os
import sys

from PIL import Image, ImageDraw


def main():
    truth_path, out = sys.argv[1], sys.argv[2]
    with open(truth_path, encoding="utf-8") as f:
        truth = json.load(f)
    page = Image.open(os.path.join(os.path.dirname(truth_path), truth["image"])).convert("RGB")
    d = ImageDraw.Draw(page)
    for n in truth["nontext"]:
        if n["kind"] != "specks" and n["box"]:
            d.rectangle([n["box"][0], n["box"][1], n["box"][2] - 1, n["box"][3] - 1], outline=(160, 160, 160))
    for order, block in enumerate(truth["blocks"]):
        for line in block["lines"]:
            for ch in line["chars"]:
                b = ch["box"]
                d.rectangle([b[0], b[1], b[2] - 1, b[3] - 1], outline=(230, 0, 0))
            b = line["box"]
            d.rectangle([b[0], b[1], b[2] - 1, b[3] - 1], outline=(0, 90, 255) if line["kind"] == "text" else (0, 200, 255))
        b = block["rect"]
        d.rectangle([b[0] - 2, b[1] - 2, b[2] + 1, b[3] + 1], outline=(0, 170, 0), width=2)
        d.text((b[0], b[1] - 14), f"{order + 1} {block['direction'][0]}", fill=(0, 170, 0))
    page.save(out)


if __name__ == "__main__":
    main()
