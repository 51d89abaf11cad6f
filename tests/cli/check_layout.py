#!/usr/bin/python3
"""Reads workbooks as LibreOffice saved them (ODS) or printed them (PDF) and
checks what a user sees: the matrix colour rules' base cells, A4 landscape
pages, the size of the printed text, row heights of wrapped cells, and
headings and cell texts that fit their columns. Text widths come from the metrics of
Carlito, the font LibreOffice shows Calibri (the workbooks' font) in.

    check_layout.py rules FILE.ods ...
    check_layout.py paper FILE.ods|FILE.pdf ...
    check_layout.py text-size CALIBRATION.pdf MIN_POINTS FILE.pdf ...
    check_layout.py wrapped FILE.ods ...
    check_layout.py headings FILE.ods ...
    check_layout.py cells FILE.ods ...
    check_layout.py valid FILE.xlsx ...
    check_layout.py notes FILE.xlsx FILE.ods

Prints one line per fault and exits 1 when there was one."""

import re
import statistics
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

from fontTools.ttLib import TTFont

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}
SPREADSHEETML = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


faults = []


def fault(text):
    faults.append(text)
    print(text)


def length_pt(value):
    m = re.fullmatch(r"(-?[\d.]+)(cm|mm|in|pt)", value)
    number, unit = float(m.group(1)), m.group(2)
    return number * {"cm": 72 / 2.54, "mm": 72 / 25.4, "in": 72.0, "pt": 1.0}[unit]


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - ord("A") + 1
    return n - 1


def cell_address(text):
    """'Sheet'.B4 or [.B4] -> (column, row), both from 0"""
    m = re.search(r"\.\$?([A-Z]+)\$?(\d+)", text)
    return col_number(m.group(1)), int(m.group(2)) - 1


def cell_text(cell):
    return "\n".join("".join(p.itertext()) for p in cell.findall(q("text:p")))


# ---------------------------------------------------------------- fonts


class Font:
    def __init__(self, bold):
        name = "Carlito:bold" if bold else "Carlito"
        path = subprocess.run(["fc-match", "-f", "%{file}", name], capture_output=True, text=True).stdout
        if "arlito" not in path:
            sys.exit("the Carlito font is not installed (Debian fonts-crosextra-carlito)")
        font = TTFont(path)
        self.upm = font["head"].unitsPerEm
        self.cmap = font.getBestCmap()
        self.hmtx = font["hmtx"]
        hhea = font["hhea"]
        self.line = (hhea.ascent - hhea.descent + hhea.lineGap) / self.upm
        self.fallback = self.hmtx["zero"][0] if "zero" in self.hmtx.metrics else self.upm // 2

    def width(self, text, size):
        units = 0
        for ch in text:
            glyph = self.cmap.get(ord(ch))
            units += self.hmtx[glyph][0] if glyph else self.fallback
        return units * size / self.upm


fonts = {}


def font(bold):
    if bold not in fonts:
        fonts[bold] = Font(bold)
    return fonts[bold]


# LibreOffice's inner cell margins, left and right together
PADDING = 2.0


def wrapped_lines(text, width, f, size):
    lines = 0
    for paragraph in text.split("\n"):
        lines += 1
        used = 0.0
        for word in paragraph.split(" "):
            w = f.width(word, size)
            if used and used + f.width(" ", size) + w > width:
                lines += 1
                used = w
            else:
                used += (f.width(" ", size) if used else 0) + w
            while used > width and width > 0:  # a word longer than the line
                lines += 1
                used -= width
    return lines


# ---------------------------------------------------------------- ODS sheets


class Styles:
    def __init__(self, z):
        self.props = {}
        for part in ("styles.xml", "content.xml"):
            root = ET.fromstring(z.read(part))
            for st in root.iter(q("style:style")):
                entry = {"parent": st.get(q("style:parent-style-name"))}
                for child in st:
                    for key, value in child.attrib.items():
                        entry[key.split("}")[1]] = value
                self.props[(st.get(q("style:family")), st.get(q("style:name")))] = entry

    def get(self, family, name, key, default=None):
        seen = 0
        while name and seen < 20:
            entry = self.props.get((family, name))
            if entry is None:
                break
            if key in entry:
                return entry[key]
            name = entry["parent"]
            seen += 1
        entry = self.props.get((family, "Default"))
        return entry.get(key, default) if entry else default


class Sheet:
    """The cells, column widths and row heights of one table."""

    def __init__(self, table, styles):
        self.name = table.get(q("table:name"))
        self.table = table
        self.widths = []
        self.column_styles = []
        for col in table.iter(q("table:table-column")):
            repeat = min(int(col.get(q("table:number-columns-repeated"), "1")), 1024)
            width = styles.get("table-column", col.get(q("table:style-name")), "column-width", "0.889in")
            self.widths += [length_pt(width)] * repeat
            self.column_styles += [col.get(q("table:default-cell-style-name"))] * repeat
        self.heights = {}
        self.cells = {}  # (row, col) -> (text, style, columns spanned)
        row_no = 0
        for row in table.iter(q("table:table-row")):
            repeat = int(row.get(q("table:number-rows-repeated"), "1"))
            height = styles.get("table-row", row.get(q("table:style-name")), "row-height", "0.178in")
            col_no = 0
            for cell in row:
                if cell.tag not in (q("table:table-cell"), q("table:covered-table-cell")):
                    continue
                span = int(cell.get(q("table:number-columns-repeated"), "1"))
                text = cell_text(cell)
                if text and cell.tag == q("table:table-cell"):
                    style = cell.get(q("table:style-name"))
                    if style is None and col_no < len(self.column_styles):
                        style = self.column_styles[col_no]
                    spanned = int(cell.get(q("table:number-columns-spanned"), "1"))
                    for k in range(span if span < 1024 else 1):
                        self.cells[(row_no, col_no + k)] = (text, style, spanned)
                col_no += span
            for k in range(min(repeat, 1024)):
                self.heights[row_no + k] = length_pt(height)
            row_no += repeat

    def width(self, col, span=1):
        return sum(self.widths[col + k] if col + k < len(self.widths) else 48.0 for k in range(span))


def sheets(path):
    z = zipfile.ZipFile(path)
    styles = Styles(z)
    root = ET.fromstring(z.read("content.xml"))
    return [Sheet(t, styles) for t in root.iter(q("table:table"))], styles, root


def cell_font(styles, style):
    bold = styles.get("table-cell", style, "font-weight", "normal") == "bold"
    size = length_pt(styles.get("table-cell", style, "font-size", "11pt"))
    return font(bold), size


# ---------------------------------------------------------------- checks


def check_rules(path):
    """Every colour rule tests, for the top cell of each of its ranges, the
    type cell (the fourth column of the robot block) in the same row."""
    _, _, root = sheets(path)
    count = 0
    for cf in root.iter(q("calcext:conditional-format")):
        # each range as "'Sheet'.B4:'Sheet'.B7" or "'Sheet'.B4"; sheet names may hold blanks
        ranges = re.findall(r"\.\$?[A-Z]+\$?\d+(?::(?:'[^']*'|[^'.\s]*)\.\$?[A-Z]+\$?\d+)?", cf.get(q("calcext:target-range-address")))
        for cond in cf.findall(q("calcext:condition")):
            formula = cond.get(q("calcext:value"))
            if "SEARCH" not in formula:
                continue
            base = cell_address(cond.get(q("calcext:base-cell-address")))
            ref = cell_address(re.search(r"\[[^\]]*\]", formula).group(0))
            for r in ranges:
                top = cell_address(r.split(":")[0])
                tested = (ref[0] + top[0] - base[0], ref[1] + top[1] - base[1])
                block_type_col = 4 * ((top[0] - 1) // 4) + 4
                count += 1
                if tested != (block_type_col, top[1]):
                    fault(
                        "%s: the rule on %s tests column %d row %d instead of its type cell (base cell %s)"
                        % (path, r, tested[0] + 1, tested[1] + 1, cond.get(q("calcext:base-cell-address")))
                    )
    if count == 0:
        fault("%s: no colour rule found" % path)


def check_paper(path):
    if path.endswith(".pdf"):
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
        w, h = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info).groups())
        sizes = [(w, h)]
    else:
        z = zipfile.ZipFile(path)
        root = ET.fromstring(z.read("styles.xml"))
        sizes = []
        for props in root.iter(q("style:page-layout-properties")):
            if props.get(q("fo:page-width")):
                sizes.append((length_pt(props.get(q("fo:page-width"))), length_pt(props.get(q("fo:page-height")))))
    for w, h in sizes:
        if abs(w - 841.9) > 3 or abs(h - 595.3) > 3:
            fault("%s: pages of %.0f x %.0f points, not A4 landscape (842 x 595)" % (path, w, h))


def pdf_words(path, page):
    out = subprocess.run(
        ["pdftotext", "-bbox", "-f", str(page), "-l", str(page), path, "-"], capture_output=True, text=True
    ).stdout
    return [
        (float(a), float(b), float(c), float(d), w)
        for a, b, c, d, w in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out
        )
    ]


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def body_points(path, calibration):
    """The size in points each page prints its body text at: the most common
    word height against that of 11-point text printed unscaled."""
    word = pdf_words(calibration, 1)[0]
    unscaled = word[3] - word[1]
    sizes = []
    for page in range(1, pdf_pages(path) + 1):
        heights = [round(w[3] - w[1], 1) for w in pdf_words(path, page)]
        sizes.append(11 * statistics.mode(heights) / unscaled if heights else 0.0)
    return sizes


def check_text_size(calibration, least, paths):
    for path in paths:
        for page, size in enumerate(body_points(path, calibration), 1):
            if size < least:
                fault("%s: page %d prints its text at %.1f points, less than %.1f" % (path, page, size, least))


def check_wrapped(path):
    all_sheets, styles, _ = sheets(path)
    for sheet in all_sheets:
        for (row, col), (text, style, span) in sheet.cells.items():
            if styles.get("table-cell", style, "wrap-option") != "wrap":
                continue
            if styles.get("table-cell", style, "rotation-angle", "0") not in ("0", "0deg"):
                continue
            f, size = cell_font(styles, style)
            lines = wrapped_lines(text, sheet.width(col, span) - PADDING, f, size)
            needed = lines * f.line * size
            if sheet.heights.get(row, 0) + 0.5 < needed:
                fault(
                    "%s: sheet %s, %s%d: %d lines of wrapped text need %.0f points, the row is %.0f high"
                    % (path, sheet.name, letters(col), row + 1, lines, needed, sheet.heights.get(row, 0))
                )


def letters(col):
    s = ""
    col += 1
    while col:
        col, r = divmod(col - 1, 26)
        s = chr(ord("A") + r) + s
    return s


def caption_rows(sheet, styles):
    """The rows among rows 2 to 4 whose filled cells (two or more) are all
    bold or bordered: caption rows, with their columns."""
    found = []
    for row in range(1, 4):
        cols = sorted(c for (r, c) in sheet.cells if r == row)

        def caption(col):
            style = sheet.cells[(row, col)][1]
            return styles.get("table-cell", style, "font-weight") == "bold" or any(
                styles.get("table-cell", style, side, "none") != "none"
                for side in ("border", "border-bottom", "border-left", "border-right")
            )

        if len(cols) >= 2 and all(caption(c) for c in cols):
            found.append((row, cols))
    return found


def check_headings(path):
    """Caption rows fit: each caption that is not rotated is as wide as its
    column at most, or wraps within the row's height."""
    all_sheets, styles, _ = sheets(path)
    for sheet in all_sheets:
        for row, cols in caption_rows(sheet, styles):
            check_caption_row(path, sheet, styles, row, cols)


def check_cells(path):
    """The texts below a sheet's captions show whole: each is as wide as its
    column at most, or wraps (whose row height the wrapped check measures).
    A row whose only text is in its first column is a note running across
    the empty columns beside it."""
    all_sheets, styles, _ = sheets(path)
    for sheet in all_sheets:
        found = caption_rows(sheet, styles)
        if not found:
            continue
        below, cols = found[-1]
        rows = {}
        for (row, col), cell in sheet.cells.items():
            if row > below and col <= cols[-1]:
                rows.setdefault(row, {})[col] = cell
        for row, cells in sorted(rows.items()):
            if list(cells) == [0]:
                continue
            for col, (text, style, span) in sorted(cells.items()):
                if styles.get("table-cell", style, "wrap-option") == "wrap":
                    continue
                f, size = cell_font(styles, style)
                widest = max(f.width(line, size) for line in text.split("\n"))
                if widest > sheet.width(col, span) - PADDING:
                    fault(
                        '%s: sheet %s, %s%d "%s" is %.0f points wide, its column %.0f'
                        % (path, sheet.name, letters(col), row + 1, text, widest, sheet.width(col, span) - PADDING)
                    )


def check_caption_row(path, sheet, styles, row, cols):
    for col in cols:
        text, style, span = sheet.cells[(row, col)]
        if styles.get("table-cell", style, "rotation-angle", "0") not in ("0", "0deg"):
            continue
        f, size = cell_font(styles, style)
        room = sheet.width(col, span) - PADDING
        if styles.get("table-cell", style, "wrap-option") == "wrap":
            longest = max(f.width(w, size) for w in text.split())
            needed = wrapped_lines(text, room, f, size) * f.line * size
            if longest > room or sheet.heights.get(row, 0) + 0.5 < needed:
                fault(
                    '%s: sheet %s, caption %s%d "%s" does not fit: its column holds %.0f points, the row %.0f'
                    % (path, sheet.name, letters(col), row + 1, text, room, sheet.heights.get(row, 0))
                )
        elif f.width(text, size) > room:
            fault(
                '%s: sheet %s, caption %s%d "%s" is %.0f points wide, its column %.0f'
                % (path, sheet.name, letters(col), row + 1, text, f.width(text, size), room)
            )


def print_sizes(calibration, paths):
    """For the record, not a check."""
    for p in paths:
        sizes = body_points(p, calibration)
        print("%s: %d pages, text %.1f to %.1f points" % (p, len(sizes), min(sizes), max(sizes)))


def check_valid(path):
    """openpyxl, a strict reader of its own, opens the workbook."""
    import openpyxl

    try:
        openpyxl.load_workbook(path)
    except Exception as e:  # whatever it refuses, it refuses with its own error
        fault("%s: openpyxl cannot read it: %s" % (path, e))


def written_notes(path):
    """cell -> [text, box width, box height in points] of every comment of the
    workbook's sheet as written: the text from the comments part, the box
    from the note's shape in the VML drawing."""
    z = zipfile.ZipFile(path)
    notes = {}
    for name in z.namelist():
        if re.fullmatch(r"xl/comments\d+\.xml", name):
            for c in ET.fromstring(z.read(name)).iter("{%s}comment" % SPREADSHEETML):
                text = "".join(t.text or "" for t in c.iter("{%s}t" % SPREADSHEETML))
                notes[c.get("ref")] = [text, None, None]
    for name in z.namelist():
        if name.endswith(".vml"):
            vml = z.read(name).decode("utf-8")
            shape = r'<v:shape [^>]*style="([^"]*)".*?<x:Row>(\d+)</x:Row>\s*<x:Column>(\d+)</x:Column>'
            for m in re.finditer(shape, vml, re.S):
                ref = letters(int(m.group(3))) + str(int(m.group(2)) + 1)
                size = dict(p.split(":", 1) for p in m.group(1).split(";") if ":" in p)
                notes.setdefault(ref, [None, None, None])[1:] = [length_pt(size["width"]), length_pt(size["height"])]
    return notes


def odf_text(element):
    """The text of an ODF paragraph, its runs of spaces, tabs and line breaks
    written out."""
    text = element.text or ""
    for child in element:
        if child.tag == q("text:s"):
            text += " " * int(child.get(q("text:c"), "1"))
        elif child.tag == q("text:tab"):
            text += "\t"
        elif child.tag == q("text:line-break"):
            text += "\n"
        else:
            text += odf_text(child)
        text += child.tail or ""
    return text


def shown_notes(path):
    """cell -> [text, box width, box height in points] of every note
    LibreOffice shows on the first sheet."""
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    table = next(root.iter(q("table:table")))
    notes = {}
    row_no = 0
    for row in table.iter(q("table:table-row")):
        col_no = 0
        for cell in row:
            if cell.tag not in (q("table:table-cell"), q("table:covered-table-cell")):
                continue
            note = cell.find(q("office:annotation"))
            if note is not None:
                text = "\n".join(odf_text(p) for p in note.findall(q("text:p")))
                width, height = note.get(q("svg:width")), note.get(q("svg:height"))
                notes[letters(col_no) + str(row_no + 1)] = [text, length_pt(width), length_pt(height)]
            col_no += int(cell.get(q("table:number-columns-repeated"), "1"))
        row_no += int(row.get(q("table:number-rows-repeated"), "1"))
    return notes


def check_notes(xlsx, ods):
    """LibreOffice shows every comment of the workbook as a note on its cell,
    with its text, in a box of the written size: to a tenth or 3 points, as
    LibreOffice takes the box from its cell anchors in column widths of its
    own and keeps it one line of text high at least."""
    written, shown = written_notes(xlsx), shown_notes(ods)
    if not written:
        fault("%s: no comments written" % xlsx)
    for ref in sorted(set(written) | set(shown)):
        if ref not in shown:
            fault("%s: the comment on %s is not shown" % (ods, ref))
        elif ref not in written:
            fault("%s: a note on %s that was not written" % (ods, ref))
        else:
            (text, width, height), (seen, seen_width, seen_height) = written[ref], shown[ref]
            if text != seen:
                fault("%s: the note on %s reads %r, written %r" % (ods, ref, seen, text))
            near = lambda a, b: abs(a - b) <= max(3, 0.1 * b)
            if width is None or not near(seen_width, width) or not near(seen_height, height):
                fault("%s: the note on %s is %.1f x %.1f pt, written %s x %s" % (ods, ref, seen_width, seen_height,
                                                                               width, height))


def main(argv):
    what, args = argv[1], argv[2:]
    per_file = {
        "rules": check_rules,
        "paper": check_paper,
        "wrapped": check_wrapped,
        "headings": check_headings,
        "cells": check_cells,
        "valid": check_valid,
    }
    if what in per_file:
        for p in args:
            per_file[what](p)
    elif what == "notes":
        check_notes(args[0], args[1])
    elif what == "text-size":
        check_text_size(args[0], float(args[1]), args[2:])
    elif what == "sizes":
        print_sizes(args[0], args[1:])
    else:
        sys.exit("unknown check " + what)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
