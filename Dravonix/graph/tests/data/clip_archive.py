# Reads clipboard archives of the graphic editors with Python's struct module, written from the archive form
# alone: for each file prints "flag=<n> form=<1|2|4|8> length=<code units> text=<hex of the UTF-8 payload>".
import struct
import sys

for path in sys.argv[1:]:
    data = open(path, "rb").read()
    (flag,) = struct.unpack_from("<I", data, 0)
    at = 4
    marker, tag = struct.unpack_from("<BH", data, at)
    at += 3
    assert marker == 0xFF and tag == 0xFFFE, "no Unicode tag"
    (n,) = struct.unpack_from("<B", data, at)
    at += 1
    form = 1
    if n == 0xFF:
        (n,) = struct.unpack_from("<H", data, at)
        at += 2
        form = 2
        if n == 0xFFFF:
            (n,) = struct.unpack_from("<I", data, at)
            at += 4
            form = 4
            if n == 0xFFFFFFFF:
                (n,) = struct.unpack_from("<Q", data, at)
                at += 8
                form = 8
    units = data[at:at + 2 * n]
    assert len(units) == 2 * n, "short payload"
    text = units.decode("utf-16-le")
    print(f"flag={flag} form={form} length={n} text={text.encode('utf-8').hex()}")
