# SPDX-License-Identifier: MIT
r"""gdb pretty-printers for the vqhash string table.

Installed as <datadir>/gdb/auto-load/<libdir>/libvqhash.so.<version>-gdb.py,
so gdb loads it with the library:

  (gdb) print t            # a VQ_hash_table
  $1 = VQ_hash_table with 2 keys = {[3] "ab" = 0x4010 <two>, [6] "alpha" = 0x4014 <one>}
  (gdb) print *t[6]        # a VQ_hash_element
  $2 = {key = "alpha", value = 0x4014 <one>}

Keys show as strings, bucket by bucket, each chain from its head, with the
bucket number in front; bytes outside printable ASCII show as \xNN, and a
key longer than KEY_BYTES is cut short with "...". `print/r t` shows the
raw pointer. The printers only read memory, read at most MAX_ELEMENTS
elements, mark a chain that loops where it comes back on itself, and report
memory they cannot read instead of failing.
"""
import gdb
import gdb.printing

BUCKETS = 32
# The printers read at most this many elements of a table, a few
# milliseconds of reading: a table with more is shown up to here and said
# to have more. gdb's own `set print elements` limit applies too.
MAX_ELEMENTS = 2048


class Loop:
    """Where a chain loops: the element its walk came back to (or an element
    of another bucket's chain, which a sound table never shares)."""

    def __init__(self, element):
        self.element = element


def _elements(table):
    """(bucket, element pointer) for every element, in walk order, then
    (bucket, Loop) where a chain comes back to an element it has passed,
    which ends that chain, and (None, None) where the cap is reached, which
    ends the walk. The addresses passed are kept, at most MAX_ELEMENTS of
    them, so a loop is found at its first repeat and nothing shows twice."""
    passed = set()
    for b in range(BUCKETS):
        e = table[b]
        while int(e) != 0:
            if int(e) in passed:
                yield b, Loop(e)
                break
            if len(passed) >= MAX_ELEMENTS:
                yield None, None
                return
            passed.add(int(e))
            yield b, e
            e = e["JX_next"].cast(e.type)


KEY_BYTES = 1024


def _key(element):
    """The element's key, quoted as C would write it."""
    address = int(element["key"])
    inferior = gdb.selected_inferior()
    raw = b""
    ended = False
    try:
        while not ended and len(raw) < KEY_BYTES:
            # Aligned pieces never cross a page, so a short key at the end
            # of a page reads fine.
            at = address + len(raw)
            chunk = bytes(inferior.read_memory(at, 64 - at % 64))
            end = chunk.find(b"\0")
            ended = end >= 0
            raw += chunk[:end] if ended else chunk
    except gdb.MemoryError:
        if not raw:
            return "<unreadable key at 0x%x>" % address
    cut = not ended or len(raw) > KEY_BYTES
    out = []
    for c in raw[:KEY_BYTES]:
        ch = chr(c)
        if ch in "\"\\":
            out.append("\\" + ch)
        elif 0x20 <= c < 0x7F:
            out.append(ch)
        else:
            out.append("\\x%02x" % c)
    return '"%s"%s' % ("".join(out), "..." if cut else "")


class TablePrinter:
    """A VQ_hash_table: its keys and values, as a map."""

    def __init__(self, val):
        self.val = val

    def _table(self):
        return self.val.cast(gdb.lookup_type("VQ_hash_element").pointer().pointer())

    def to_string(self):
        if int(self.val) == 0:
            return "VQ_hash_table (null)"
        n, loops, capped = 0, [], False
        try:
            for b, e in _elements(self._table()):
                if b is None:
                    capped = True
                elif isinstance(e, Loop):
                    loops.append(b)
                else:
                    n += 1
        except gdb.MemoryError:
            return "VQ_hash_table at %s (unreadable)" % hex(int(self.val))
        text = "VQ_hash_table with %s%d key%s" % ("more than " if capped else "", n, "" if n == 1 else "s")
        if loops:
            text += ", its chain%s in bucket%s %s looping" % (
                "s" if len(loops) > 1 else "", "s" if len(loops) > 1 else "",
                ", ".join(str(b) for b in loops))
        return text

    def children(self):
        if int(self.val) == 0:
            return
        try:
            for b, e in _elements(self._table()):
                if b is None:
                    yield "...", "<more keys than the %d shown>" % MAX_ELEMENTS
                elif isinstance(e, Loop):
                    yield "[%d] <loop>" % b, "<the chain comes back to %s>" % hex(int(e.element))
                else:
                    yield "[%d] %s" % (b, _key(e)), e["value"]
        except gdb.MemoryError:
            return


class ElementPrinter:
    """A VQ_hash_element: its key as a string, and its value."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        return "{key = %s, value = %s}" % (_key(self.val), self.val["value"])


def _lookup(val):
    # The handle is matched by its typedef name, before typedefs are
    # stripped: a plain VQ_hash_element ** stays a plain pointer.
    t = val.type
    if t.code == gdb.TYPE_CODE_TYPEDEF and t.name == "VQ_hash_table":
        return TablePrinter(val)
    s = t.strip_typedefs()
    if s.code == gdb.TYPE_CODE_STRUCT and s.tag == "VQ_hash_element":
        return ElementPrinter(val)
    return None


def register(objfile=None):
    """Adds the printers to objfile (the library loading this file), or to
    every program when there is none."""
    target = objfile if objfile is not None else gdb
    target.pretty_printers.append(_lookup)


if hasattr(gdb, "current_objfile") and gdb.current_objfile() is not None:
    register(gdb.current_objfile())
else:
    register()
