# SPDX-License-Identifier: MIT
r"""gdb pretty-printers for the vqhash string table.

Installed as <datadir>/gdb/auto-load/<libdir>/libvqhash.so.<version>-gdb.py,
so gdb loads it with the library:

  (gdb) print t            # a VQ_hash_table
  $1 = VQ_hash_table with 2 keys = {[3] "ab" = 0x4010 <two>, [6] "alpha" = 0x4014 <one>}
  (gdb) print *t[6]        # a VQ_hash_element
  $2 = {key = "alpha", value = 0x4014 <one>}

Keys show as strings, bucket by bucket, each chain from its head, with the
bucket number in front, quoted as C would write them: bytes outside
printable ASCII as three-digit octal escapes, which C reads back as the same bytes, and a key
longer than KEY_BYTES cut short with "...". `print/r t` shows the raw
pointer. The printers only read memory, and read at most MAX_ELEMENTS
elements. A chain that loops, that joins another bucket's chain, or that
reaches an element that cannot be read ends there with a mark, the other
buckets are listed all the same, and the table's line says it is partial.
gdb reads memory through the kernel, so memory that the program itself
cannot read (mprotect PROT_NONE) is shown as if it were valid.
"""
import gdb
import gdb.printing

BUCKETS = 32
# The printers read at most this many elements of a table, so that a print
# of a large table (or of one whose chain loops) ends: a table with more is
# shown up to here and said to have more. gdb's own `set print elements` limit applies too.
MAX_ELEMENTS = 2048


class Loop:
    """Where a chain loops: the element its walk came back to."""

    def __init__(self, element):
        self.element = element


class Joined:
    """Where a chain reaches an element already shown in an earlier
    bucket's chain, which a sound table never shares."""

    def __init__(self, element, bucket):
        self.element = element
        self.bucket = bucket


class Unreadable:
    """An element whose memory cannot be read: it ends its chain."""

    def __init__(self, element):
        self.element = element


def _elements(table):
    """(bucket, element pointer) for every element, in walk order. A chain
    ends early with (bucket, Loop) where it comes back to an element of its
    own, (bucket, Joined) where it reaches one of an earlier bucket's chain,
    and (bucket, Unreadable) at an element that cannot be read; the walk
    goes on with the next bucket. (None, None) where the cap is reached ends
    the walk. The addresses passed are kept, with their buckets, at most
    MAX_ELEMENTS of them, so nothing shows twice. An unreadable bucket array
    raises gdb.MemoryError."""
    passed = {}
    for b in range(BUCKETS):
        e = table[b]
        while int(e) != 0:
            at = int(e)
            if at in passed:
                yield b, (Loop(e) if passed[at] == b else Joined(e, passed[at]))
                break
            # An element is read before the cap is tested, so that a damaged
            # link right after the last element shown is reported as such,
            # not as more keys.
            try:
                following = e["JX_next"].cast(e.type)
                int(following), int(e["key"]), int(e["value"])
            except gdb.MemoryError:
                yield b, Unreadable(e)
                break
            if len(passed) >= MAX_ELEMENTS:
                yield None, None
                return
            passed[at] = b
            yield b, e
            e = following


KEY_BYTES = 1024


def _quoted(raw):
    """raw as the inside of a C string literal: printable ASCII as it is,
    a quote and a backslash escaped, every other byte as a three-digit octal
    escape, which C reads back as the same byte (three digits end an octal
    escape, so the next character, a digit too, is read as itself), and a
    question mark that follows another as \\?, so that no ?? can start a
    trigraph. gdb's own strings write some of these bytes as \\n or \\t
    instead."""
    out = []
    previous = None
    for c in raw:
        ch = chr(c)
        if ch in "\"\\" or (ch == "?" and previous == "?"):
            out.append("\\" + ch)
        elif 0x20 <= c < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % c)
        previous = ch
    return "".join(out)


def _key_readable(element):
    """Whether the first byte of the element's key can be read."""
    try:
        gdb.selected_inferior().read_memory(int(element["key"]), 1)
        return True
    except gdb.MemoryError:
        return False


def _key(element):
    """The element's key, quoted as C would write it; a key longer than
    KEY_BYTES is cut there and followed by "...", one of exactly KEY_BYTES
    is shown whole."""
    address = int(element["key"])
    inferior = gdb.selected_inferior()
    raw = b""
    ended = False
    try:
        # One byte past the cap is read, to tell a key of exactly KEY_BYTES
        # from a longer one.
        while not ended and len(raw) <= KEY_BYTES:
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
    return '"%s"%s' % (_quoted(raw[:KEY_BYTES]), "..." if cut else "")


class TablePrinter:
    """A VQ_hash_table: its keys and values, as a map."""

    def __init__(self, val):
        self.val = val

    def _table(self):
        return self.val.cast(gdb.lookup_type("VQ_hash_element").pointer().pointer())

    def to_string(self):
        if int(self.val) == 0:
            return "VQ_hash_table (null)"
        n, capped, faults = 0, False, []
        try:
            for b, e in _elements(self._table()):
                if b is None:
                    capped = True
                elif isinstance(e, Loop):
                    faults.append("the chain in bucket %d loops" % b)
                elif isinstance(e, Joined):
                    faults.append("the chain in bucket %d joins bucket %d's" % (b, e.bucket))
                elif isinstance(e, Unreadable):
                    faults.append("the chain in bucket %d reaches memory that cannot be read" % b)
                elif not _key_readable(e):
                    faults.append("an element in bucket %d has a key that cannot be read" % b)
                else:
                    n += 1
        except gdb.MemoryError:
            return "VQ_hash_table at %s (unreadable)" % hex(int(self.val))
        text = "VQ_hash_table with %s%d key%s" % ("more than " if capped else "", n, "" if n == 1 else "s")
        if faults:
            text += " (partial: %s)" % "; ".join(faults)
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
                elif isinstance(e, Joined):
                    yield "[%d] <joined>" % b, "<%s, in the chain of bucket %d too>" % (hex(int(e.element)), e.bucket)
                elif isinstance(e, Unreadable):
                    yield "[%d] <unreadable>" % b, "<the element at %s cannot be read>" % hex(int(e.element))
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
