#!/usr/bin/python3
"""A reader of the table buffer written from docs/formats/table-buffer.md alone.

  buffer_doc_reader.py MODE:FILE ...

MODE is "strict" for buffers that our writer wrote (every writer rule of the
document is checked as well) or "lenient" for hand-made ones. For each file it
prints "buffer<TAB>index", then either "refused<TAB>why" or the decoded tables,
one fact a line, fields separated by tabs (buffer_doc_test.cpp prints the same
lines from the tables themselves):

  table   path rows cols name-hex schema-hex key-column key-order
  column  path index name-hex type size
  text    path block key-hex value-hex
  int     path block key value
  null    path row column
  cell    path row column value
  extra   text-hex                      (top level only)

The path of the top-level table is "/"; a table in cell (r, c) of the table at
path P has the path P + "r.c/". Texts are printed as lower-case hex.
"""
import struct
import sys

TYPE_LETTERS = " chiqfdstCHIQbTpv"
ELEMENT_SIZE = [0, 1, 2, 4, 8, 4, 8, 8, 8, 1, 2, 4, 8, 8, 8, 8, 8]
POINTER_TYPES = (7, 8, 13)
MAX_INT32 = 2**31 - 1
MAX_NESTING = 64
MAX_FREE_ROWS = 65536
MAX_WIDE_CELL_BYTES = 64 << 20


class Refused(Exception):
    pass


class WriterFault(Exception):
    pass


def cut_at_zero(raw):
    end = raw.find(b"\0")
    return raw if end < 0 else raw[:end]


def text_value(raw, strict):
    """A text as readers take it; a writer never puts a zero byte inside one."""
    if strict and b"\0" in raw:
        raise WriterFault("zero byte inside a text")
    return cut_at_zero(raw)


class Column:
    def __init__(self, name, type_code, count):
        self.name = name
        self.type = type_code
        self.count = count
        self.size = count * ELEMENT_SIZE[type_code]


class Schema:
    """The columns of a schema text, by the grammar of the document."""

    def __init__(self, text):
        self.columns = []
        self.key_column = -1
        self.key_order = 0
        self.valid = True
        eq = text.find(b"=")
        body = text if eq < 0 else text[eq + 1:]
        pieces, start, quoted = [], 0, False
        for i, byte in enumerate(body):
            if byte == ord("'"):
                quoted = not quoted
            elif byte == ord(";") and not quoted:
                pieces.append(body[start:i])
                start = i + 1
        if start < len(body):
            pieces.append(body[start:])
        width = 0
        for piece in pieces:
            order = -1
            if piece[:1] in (b"<", b">"):
                order = 0 if piece[:1] == b"<" else 1
                piece = piece[1:]
            colon = piece.rfind(b":")
            if colon < 0:
                continue
            name = piece[:colon]
            if len(name) >= 2 and name[:1] == b"'" and name[-1:] == b"'":
                name = name[1:-1]
            i = colon + 1
            while i < len(piece) and piece[i:i + 1].isdigit():
                i += 1
            count = int(piece[colon + 1:i]) if i > colon + 1 else 1
            type_code = 0
            if i < len(piece):
                letter = chr(piece[i])
                if letter in TYPE_LETTERS:
                    type_code = TYPE_LETTERS.index(letter)
            if type_code in POINTER_TYPES and count == 0:
                count = 1
            column = Column(name, type_code, count)
            width += column.size
            if count > MAX_INT32 or column.size > MAX_INT32 or width > MAX_INT32:
                self.valid = False
            if order >= 0:
                self.key_column = len(self.columns)
                self.key_order = order
            self.columns.append(column)
        self.width = width
        self.min_coded_row = sum(4 if c.type in POINTER_TYPES else c.size for c in self.columns)


class Cursor:
    def __init__(self, data, start, end):
        self.data, self.pos, self.end = data, start, end

    def left(self):
        return self.end - self.pos

    def take(self, n):
        if n > self.left():
            raise Refused("field runs past the end")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def text(self):
        return self.take(self.u32())


class Budget:
    def __init__(self):
        self.free_rows = MAX_FREE_ROWS
        self.wide_cells = MAX_WIDE_CELL_BYTES


class Table:
    pass


def read_table(data, budget, depth, strict):
    if depth >= MAX_NESTING:
        raise Refused("nested too deep")
    c = Cursor(data, 0, len(data))
    format_word, total, rows_at = c.u32(), c.u32(), c.u32()
    schema_text, name, extra = c.text(), c.text(), c.text()
    extra_end = c.pos
    if strict:
        if format_word != 1:
            raise WriterFault("format word %d" % format_word)
        if total != len(data):
            raise WriterFault("total length %d of %d bytes" % (total, len(data)))
    if not extra_end <= rows_at <= len(data) - 4:
        raise Refused("row-count offset out of place")
    rows = struct.unpack_from("<I", data, rows_at)[0]
    schema_text, name = text_value(schema_text, strict), text_value(name, strict)
    schema = Schema(schema_text)
    if not schema.valid:
        raise Refused("schema too wide")
    after_rows = len(data) - rows_at - 4
    if schema.min_coded_row:
        if rows * schema.min_coded_row > after_rows:
            raise Refused("rows cannot fit")
    else:
        rows = min(rows, budget.free_rows)
        budget.free_rows -= rows
    if rows > MAX_INT32:
        raise Refused("too many rows")
    memory = rows * schema.width
    if memory > 2 * after_rows:
        if memory - 2 * after_rows > budget.wide_cells:
            raise Refused("wide cells")
        budget.wide_cells -= memory - 2 * after_rows

    t = Table()
    t.name, t.schema_text, t.schema, t.rows, t.extra = name, schema_text, schema, rows, extra
    cols = len(schema.columns)
    t.cells = [[None] * cols for _ in range(rows)]
    body = Cursor(data, rows_at + 4, len(data))
    for k, col in enumerate(schema.columns):
        for r in range(rows):
            if col.type not in POINTER_TYPES:
                t.cells[r][k] = body.take(col.size)
                continue
            raw = body.text()
            if col.type == 7:
                t.cells[r][k] = text_value(raw, strict)
            elif col.type == 13:
                t.cells[r][k] = raw
            elif raw:
                if strict and struct.unpack_from("<I", raw, 4)[0] != len(raw):
                    raise WriterFault("nested length word")
                t.cells[r][k] = read_table(raw, budget, depth + 1, strict)
    if strict and body.left():
        raise WriterFault("%d bytes after the last cell" % body.left())

    t.props = [([], []) for _ in range(cols + 1)]
    t.nulls = set()
    if rows_at > extra_end:
        meta = Cursor(data, extra_end, rows_at)
        for texts, ints in t.props:
            for _ in range(meta.u32()):
                key, value = text_value(meta.text(), strict), text_value(meta.text(), strict)
                keys = [k for k, _ in texts]
                if key in keys:
                    texts[keys.index(key)] = (key, value)
                elif len(texts) < 8:
                    texts.append((key, value))
                elif strict:
                    raise WriterFault("more than 8 text properties")
            for _ in range(meta.u32()):
                key, value = struct.unpack("<ii", meta.take(8))
                keys = [k for k, _ in ints]
                if key == 0:
                    if strict:
                        raise WriterFault("integer property with key 0")
                elif key in keys:
                    ints[keys.index(key)] = (key, value)
                elif len(ints) < 8:
                    ints.append((key, value))
                elif strict:
                    raise WriterFault("more than 8 integer properties")
        bits = rows * cols
        if meta.left() and bits:
            nullmap = meta.take((bits + 7) // 8)
            for i in range(bits):
                if nullmap[i // 8] & (0x80 >> (i % 8)):
                    t.nulls.add((i // cols, i % cols))
            if strict and any(nullmap[i // 8] & (0x80 >> (i % 8)) for i in range(bits, len(nullmap) * 8)):
                raise WriterFault("padding bits of the null map")
        if strict and meta.left():
            raise WriterFault("bytes before the row count")
    elif strict:
        raise WriterFault("older form")
    return t


def value_text(col, cell):
    """The printed value of one cell; None for cells that hold nothing."""
    if col.type in (7, 13):
        return cell.hex()
    if col.size == 0:
        return None
    if col.count != 1:
        return cell.hex()
    if col.type in (1, 2, 3, 4):
        return str(int.from_bytes(cell, "little", signed=True))
    if col.type in (9, 10, 11, 12):
        return str(int.from_bytes(cell, "little"))
    if col.type == 5:
        return "%.17g" % struct.unpack("<f", cell)[0]
    if col.type == 6:
        return "%.17g" % struct.unpack("<d", cell)[0]
    if col.type == 14:
        millis, seconds = struct.unpack("<iI", cell)
        return "%d %d" % (seconds, millis)
    word = int.from_bytes(cell, "little")
    if col.type == 15:
        return "%d %d %d" % (word & 1, (word >> 1) & (2**55 - 1), word >> 56)
    return "%d %d %d" % (word & 1, (word >> 1) & (2**60 - 1), word >> 61)


def show(t, path, out):
    cols = t.schema.columns
    out.append("table\t%s\t%d\t%d\t%s\t%s\t%d\t%d" % (path, t.rows, len(cols), t.name.hex(), t.schema_text.hex(),
                                                   t.schema.key_column, t.schema.key_order))
    for k, col in enumerate(cols):
        out.append("column\t%s\t%d\t%s\t%d\t%d" % (path, k, col.name.hex(), col.type, col.size))
    for block, (texts, ints) in enumerate(t.props):
        for key, value in texts:
            out.append("text\t%s\t%d\t%s\t%s" % (path, block, key.hex(), value.hex()))
        for key, value in ints:
            out.append("int\t%s\t%d\t%d\t%d" % (path, block, key, value))
    for r in range(t.rows):
        for k, col in enumerate(cols):
            if (r, k) in t.nulls:
                out.append("null\t%s\t%d\t%d" % (path, r, k))
            cell = t.cells[r][k]
            if col.type == 8:
                out.append("cell\t%s\t%d\t%d\t%s" % (path, r, k, "absent" if cell is None else "table"))
                if cell is not None:
                    show(cell, "%s%d.%d/" % (path, r, k), out)
                continue
            text = value_text(col, cell)
            if text is not None:
                out.append("cell\t%s\t%d\t%d\t%s" % (path, r, k, text))


def main(args):
    for index, arg in enumerate(args):
        mode, name = arg.split(":", 1)
        with open(name, "rb") as f:
            data = f.read()
        print("buffer\t%d" % index)
        try:
            if not data:
                raise Refused("empty")
            table = read_table(data, Budget(), 0, mode == "strict")
        except Refused as why:
            print("refused\t%s" % why)
            continue
        except WriterFault as why:
            print("writer-fault\t%s" % why)
            continue
        out = []
        show(table, "/", out)
        out.append("extra\t%s" % cut_at_zero(table.extra).hex())
        print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1:])
