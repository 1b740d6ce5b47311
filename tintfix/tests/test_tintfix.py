# SPDX-License-Identifier: MIT
"""tintfix.convert against a plain single-precision model of the rule, on every kernel
the CPU can run, through every kind of writable buffer Python offers."""

import array
import ctypes
import functools
import mmap
import random
import shutil
import struct
import subprocess
import sys

import numpy as np
import pytest

import _tintfix_kernels
import tintfix
from redhill_support.processes import run_python

GUARD = 0xA5
KERNELS = ["scalar", "avx2", "avx512"]


def f32(x):
    """x rounded once to the nearest single-precision value."""
    return struct.unpack("f", struct.pack("f", x))[0]


def model_channel(colour, alpha_byte):
    alpha = f32(alpha_byte / 255)
    factor = f32(1 / alpha) if alpha > 0 else 0.0
    v = f32(colour * factor)
    if v > 255:
        v = 255.0
    return int(v)


@functools.lru_cache(maxsize=None)
def model_table():
    """model_table()[alpha][colour] for all 65,536 pairs."""
    return [bytes(model_channel(c, a) for c in range(256)) for a in range(256)]


def model(pixels):
    table = model_table()
    out = bytearray(pixels)
    for k in range(0, len(out) - len(out) % 4, 4):
        row = table[out[k + 3]]
        out[k], out[k + 1], out[k + 2] = row[out[k]], row[out[k + 1]], row[out[k + 2]]
    return bytes(out)


def random_pixels(count, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(4 * count))


def kernel_convert(name):
    if name not in _tintfix_kernels.available():
        pytest.skip(f"this CPU has no {name} kernel")
    return functools.partial(_tintfix_kernels.convert, name)


# The public function and every kernel behind it; kernels the CPU lacks are skipped, not passed.
@pytest.fixture(params=["public"] + KERNELS)
def convert(request):
    return tintfix.convert if request.param == "public" else kernel_convert(request.param)


def test_model_matches_the_worked_example():
    # The rule's own example: single-precision factor and truncation give 254, not 255.
    assert [model_channel(128, 128), model_channel(64, 128)] == [254, 127]


@pytest.mark.parametrize(
    "before, after",
    [
        pytest.param((0, 0, 0, 255), (0, 0, 0, 255), id="opaque black"),
        pytest.param((10, 20, 30, 255), (10, 20, 30, 255), id="opaque unchanged"),
        pytest.param((255, 255, 255, 255), (255, 255, 255, 255), id="opaque white"),
        pytest.param((0, 0, 0, 0), (0, 0, 0, 0), id="transparent black"),
        pytest.param((90, 200, 255, 0), (0, 0, 0, 0), id="alpha 0 clears colour"),
        pytest.param((128, 128, 128, 128), (254, 254, 254, 128), id="half one below exact"),
        pytest.param((64, 64, 64, 128), (127, 127, 127, 128), id="quarter truncates"),
        pytest.param((127, 127, 127, 127), (255, 255, 255, 127), id="colour equals alpha"),
        pytest.param((200, 100, 50, 100), (255, 255, 127, 100), id="colour above alpha clamps"),
        pytest.param((1, 2, 3, 1), (254, 255, 255, 1), id="alpha 1"),
        pytest.param((255, 255, 255, 1), (255, 255, 255, 1), id="largest product clamps"),
    ],
)
def test_edge_cases(convert, before, after):
    # Repeated so the pixel goes through the vector body as well as the tail.
    count = 37
    pixels = bytearray(bytes(before) * count)
    assert convert(pixels, count, 1) is None
    assert pixels == bytes(after) * count


def every_pair_pixels():
    """256 x 256 pixels: pixel a*256+c carries c, a bijection of c and its complement, so
    each channel position sees all 65,536 pairs and swapped channels or lanes show up."""
    pixels = bytearray()
    for a in range(256):
        for c in range(256):
            pixels += bytes((c, (c * 167 + 13) & 0xFF, 255 - c, a))
    return bytes(pixels)


def first_difference(source, got, expected):
    k = next(i for i in range(0, len(got), 4) if got[i : i + 4] != expected[i : i + 4])
    return f"pixel {tuple(source[k:k + 4])} became {tuple(got[k:k + 4])}, expected {tuple(expected[k:k + 4])}"


def test_every_colour_alpha_pair(convert):
    source = every_pair_pixels()
    expected = model(source)
    pixels = bytearray(source)
    convert(pixels, 256, 256)
    if pixels != expected:
        pytest.fail(first_difference(source, pixels, expected))


# CPUs without AVX-512 or AVX2, emulated: the module must load, pick the right kernel and
# stay exact. (The emulator has no AVX-512, so the first row is also the AVX2-only case.)
EMULATED_CPUS = [
    pytest.param("Haswell-noTSX", ["scalar", "avx2"], id="avx2 only"),
    pytest.param("Westmere", ["scalar"], id="no avx"),
]
EMULATED_RUN = """
import sys, tintfix, _tintfix_kernels
pixels = bytearray(open(sys.argv[1], "rb").read())
tintfix.convert(pixels, 256, 256)
open(sys.argv[2], "wb").write(pixels)
print(" ".join(_tintfix_kernels.available()))
"""


@pytest.mark.parametrize("cpu, kernels", EMULATED_CPUS)
def test_older_cpus_load_the_module_and_stay_exact(cpu, kernels, tmp_path):
    qemu = shutil.which("qemu-x86_64")
    assert qemu, "qemu-x86_64 not found: scripts/setup.sh installs qemu-user"
    source = every_pair_pixels()
    before, after = tmp_path / "before.rgba", tmp_path / "after.rgba"
    before.write_bytes(source)
    run = subprocess.run([qemu, "-cpu", cpu, sys.executable, "-c", EMULATED_RUN, str(before), str(after)],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == kernels
    got, expected = after.read_bytes(), model(source)
    if got != expected:
        pytest.fail(first_difference(source, got, expected))


@pytest.mark.parametrize("count", range(0, 70))
def test_odd_lengths_leave_following_bytes_alone(convert, count):
    source = random_pixels(count, seed=count)
    # 67 guard bytes: more than a vector, and not a whole number of pixels.
    pixels = bytearray(source + bytes([GUARD]) * 67)
    convert(pixels, count, 1)
    assert pixels[: 4 * count] == model(source)
    assert pixels[4 * count :] == bytes([GUARD]) * 67


@pytest.mark.parametrize("width, height", [(0, 0), (0, 7), (7, 0), (3, 5), (5, 3), (1, 33), (33, 1), (16, 16)])
def test_width_times_height_pixels_are_converted(convert, width, height):
    count = width * height
    source = random_pixels(count + 20, seed=width * 100 + height)
    pixels = bytearray(source)
    convert(pixels, width, height)
    assert pixels == model(source[: 4 * count]) + source[4 * count :]


@pytest.mark.parametrize("offset", range(1, 64))
def test_unaligned_starts(convert, offset):
    count = 45  # vector body plus a tail on every kernel
    source = random_pixels(count, seed=1000 + offset)
    backing = bytearray([GUARD]) * offset + bytearray(source) + bytearray([GUARD]) * 64
    convert(memoryview(backing)[offset : offset + 4 * count], count, 1)
    assert backing[:offset] == bytes([GUARD]) * offset
    assert backing[offset : offset + 4 * count] == model(source)
    assert backing[offset + 4 * count :] == bytes([GUARD]) * 64


# Each maker returns (the object handed to convert, a read-back through another reference).
def bytearray_kind(data, _):
    b = bytearray(data)
    return b, lambda: bytes(b)


def memoryview_kind(data, _):
    backing = bytearray(data)
    return memoryview(backing), lambda: bytes(backing)


def array_kind(typecode):
    def make(data, _):
        a = array.array(typecode, data)
        return a, a.tobytes
    return make


def numpy_kind(dtype, shape):
    def make(data, _):
        a = np.frombuffer(data, dtype).reshape(shape).copy()
        return a, a.tobytes
    return make


def numpy_view_kind(data, _):
    backing = bytearray(data)
    return np.frombuffer(backing, np.uint8), lambda: bytes(backing)


def ctypes_kind(data, _):
    c = (ctypes.c_uint8 * len(data)).from_buffer_copy(data)
    return c, lambda: bytes(c)


def anonymous_mmap_kind(data, _):
    m = mmap.mmap(-1, len(data))
    m.write(data)
    return m, lambda: m[:]


def file_mmap_kind(data, tmp_path):
    path = tmp_path / "pixels.rgba"
    path.write_bytes(data)
    with open(path, "r+b") as f:
        m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_WRITE)

    def read_back():
        m.flush()
        return path.read_bytes()

    return m, read_back


BUFFER_KINDS = {
    "bytearray": bytearray_kind,
    "memoryview over bytearray": memoryview_kind,
    "array of bytes": array_kind("B"),
    "array of 32-bit words": array_kind("I"),
    "numpy image": numpy_kind(np.uint8, (3, 5, 4)),
    "numpy 32-bit pixels": numpy_kind(np.uint32, (15,)),
    "numpy view over bytearray": numpy_view_kind,
    "ctypes array": ctypes_kind,
    "anonymous mmap": anonymous_mmap_kind,
    "file mmap": file_mmap_kind,
}


@pytest.mark.parametrize("kind", BUFFER_KINDS)
def test_buffer_kinds_change_in_place(kind, tmp_path):
    source = random_pixels(15, seed=7)
    obj, read_back = BUFFER_KINDS[kind](source, tmp_path)
    assert tintfix.convert(obj, 5, 3) is None
    assert read_back() == model(source)


def test_none_with_no_pixels_does_nothing():
    for width, height in [(0, 0), (0, 9), (9, 0)]:
        assert tintfix.convert(None, width, height) is None


def read_only_numpy():
    a = np.zeros(16, np.uint8)
    a.flags.writeable = False
    return a


def read_only_mmap():
    return mmap.mmap(-1, 16, access=mmap.ACCESS_READ)


NOT_WRITABLE = "a writable buffer such as a bytearray"
NOT_CONTIGUOUS = "contiguous"


@pytest.mark.parametrize(
    "make_pixels, width, height, error, text",
    [
        pytest.param(lambda: b"\x80" * 16, 2, 2, TypeError, NOT_WRITABLE, id="bytes"),
        pytest.param(lambda: b"", 0, 0, TypeError, NOT_WRITABLE, id="bytes with no pixels"),
        pytest.param(lambda: "\x80" * 16, 2, 2, TypeError, NOT_WRITABLE, id="str"),
        pytest.param(lambda: [128] * 16, 2, 2, TypeError, NOT_WRITABLE, id="list"),
        pytest.param(lambda: 16, 2, 2, TypeError, NOT_WRITABLE, id="int"),
        pytest.param(lambda: memoryview(b"\x80" * 16), 2, 2, TypeError, NOT_WRITABLE, id="read-only memoryview"),
        pytest.param(read_only_numpy, 2, 2, TypeError, NOT_WRITABLE, id="read-only numpy"),
        pytest.param(read_only_mmap, 2, 2, TypeError, NOT_WRITABLE, id="read-only mmap"),
        pytest.param(lambda: memoryview(bytearray(32))[::2], 2, 2, TypeError, NOT_CONTIGUOUS, id="strided memoryview"),
        pytest.param(lambda: np.zeros((4, 8), np.uint8, order="F"), 2, 2, TypeError, NOT_CONTIGUOUS,
                     id="column-major numpy"),
        pytest.param(lambda: None, 1, 1, ValueError, "None", id="None with pixels"),
        pytest.param(lambda: bytearray(15), 2, 2, ValueError, "holds 15 bytes", id="one byte short"),
        pytest.param(lambda: bytearray(), 1, 1, ValueError, "holds 0 bytes", id="empty"),
        # 65537 x 65536 wraps to 65536 pixels in 32 bits, which this buffer would hold.
        pytest.param(lambda: bytearray(4 * 65536), 65537, 65536, ValueError, "65537 x 65536", id="32-bit wrap"),
        pytest.param(lambda: bytearray(16), 2**32 - 1, 2**32 - 1, ValueError, "holds 16 bytes", id="largest count"),
    ],
)
def test_refused_input_is_left_untouched(make_pixels, width, height, error, text):
    pixels = make_pixels()
    before = bytes(pixels) if pixels is not None and not isinstance(pixels, (str, list, int)) else None
    with pytest.raises(error, match=text):
        tintfix.convert(pixels, width, height)
    if before is not None:
        assert bytes(pixels) == before


# Writable buffers of references, which a rewrite as pixels would turn into wild pointers:
# each case runs in a child interpreter, so a crash fails the case rather than the run.
REFERENCES_RUN = """
import ctypes, sys
import numpy as np
import tintfix

kind = sys.argv[1]
objects = [object() for _ in range(4)]
strings = [b"pixel %d" % i for i in range(4)]
if kind == "numpy objects":
    pixels = np.array(objects, dtype=object)
    intact = lambda: all(a is b for a, b in zip(pixels, objects))
elif kind == "memoryview of numpy objects":
    backing = np.array(objects, dtype=object)
    pixels = memoryview(backing)
    intact = lambda: all(a is b for a, b in zip(backing, objects))
elif kind == "ctypes objects":
    pixels = (ctypes.py_object * 4)(*objects)
    intact = lambda: all(a is b for a, b in zip(pixels, objects))
else:
    pixels = (ctypes.c_char_p * 4)(*strings)
    intact = lambda: list(pixels) == strings
try:
    tintfix.convert(pixels, 2, 2)
    print("converted")
except TypeError as error:
    print("refused:", error)
print("intact" if intact() else "changed")
"""


@pytest.mark.parametrize("kind", ["numpy objects", "memoryview of numpy objects", "ctypes objects",
                                  "ctypes string pointers"])
def test_buffers_of_references_are_refused_and_left_intact(kind):
    run = run_python(REFERENCES_RUN, kind, timeout=60)
    assert run.returncode == 0, f"the child ended with {run.returncode}: {run.stderr}"
    assert run.stdout.splitlines() == [
        "refused: convert() needs a buffer of pixel data, and this '%s' holds object references or pointers"
        % {"numpy objects": "numpy.ndarray", "memoryview of numpy objects": "memoryview",
           "ctypes objects": "py_object_Array_4", "ctypes string pointers": "c_char_p_Array_4"}[kind],
        "intact"]


@pytest.mark.parametrize(
    "args",
    [
        pytest.param((bytearray(4), -1, 1), id="negative width"),
        pytest.param((bytearray(4), 1, -1), id="negative height"),
        pytest.param((bytearray(4), 2**32, 1), id="width past 32 bits"),
        pytest.param((bytearray(4), 1, 2**32), id="height past 32 bits"),
    ],
)
def test_sizes_outside_unsigned_32_bits_are_refused(args):
    with pytest.raises(OverflowError):
        tintfix.convert(*args)
    assert args[0] == bytes(4)


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: tintfix.convert(bytearray(4), 1), id="too few"),
        pytest.param(lambda: tintfix.convert(bytearray(4), 1, 1, 1), id="too many"),
        pytest.param(lambda: tintfix.convert(bytearray(4), 1.0, 1), id="float width"),
        pytest.param(lambda: tintfix.convert(bytearray(4), "1", 1), id="str height"),
        pytest.param(lambda: tintfix.convert(pixels=bytearray(4), width=1, height=1), id="keywords"),
    ],
)
def test_argument_mismatch_raises_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_surface_is_one_function_documented_with_its_python_signature():
    assert [name for name in dir(tintfix) if not name.startswith("_")] == ["convert"]
    assert tintfix.convert.__doc__.lstrip().startswith("convert(pixels: WriteableBuffer | None, width: int, height: int) -> None\n")


@pytest.mark.parametrize(
    "make_pixels, width, height",
    [
        pytest.param(lambda b: b, 2, 2, id="success"),
        pytest.param(lambda b: b, 5, 1, id="too short"),
        pytest.param(lambda b: memoryview(b)[::2], 1, 1, id="not contiguous"),
    ],
)
def test_buffer_is_released_on_every_path(make_pixels, width, height):
    backing = bytearray(16)
    pixels = make_pixels(backing)
    try:
        tintfix.convert(pixels, width, height)
    except (TypeError, ValueError):
        pass
    # Resizing, or releasing a view, raises BufferError while any export is still held.
    if isinstance(pixels, memoryview):
        pixels.release()
    backing.extend(b"more")
    assert len(backing) == 20


def test_fastest_kernel_is_the_widest_the_cpu_has():
    available = _tintfix_kernels.available()
    assert available[0] == "scalar"
    assert _tintfix_kernels.fastest() == available[-1]
    with pytest.raises(ValueError):
        _tintfix_kernels.convert("sse9", bytearray(4), 1, 1)
