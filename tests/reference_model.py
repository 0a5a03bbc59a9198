"""An independent model of the number rules in exact rational arithmetic.

Every extended and double rounding is done on Python Fractions, so the model
shares no code and no floating-point hardware with the C++ implementation.
It is used to generate and check report texts for many random inputs.
"""
from fractions import Fraction


class Fault(Exception):
    """An arithmetic fault; the argument is the class name."""


class Rejected(Exception):
    pass


def _floor_log2(a):
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    elif Fraction(2) ** (e + 1) <= a:
        e += 1
    return e


def _round(x, bits, emin, emax):
    """Round x to a binary format (nearest, ties to even); None on overflow."""
    if x == 0:
        return x
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = max(_floor_log2(a), emin)
    quantum = Fraction(2) ** (e - bits + 1)
    q = a / quantum
    n = q.numerator // q.denominator
    rest = q - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    result = n * quantum
    if result >= Fraction(2) ** (emax + 1):
        return None
    return sign * result


def ext(x):
    return _round(x, 64, -16382, 16383)


def dbl(x):
    return _round(x, 53, -1022, 1023)


def ext_op(x):
    r = ext(x)
    if r is None:
        raise Fault("EOverflow")
    return r


def to_double(x):
    r = dbl(x)
    if r is None:
        raise Fault("EOverflow")
    return r


POW_UNITS = [ext(Fraction(10) ** i) for i in range(32)]
POW_32 = [ext(Fraction(10) ** (32 * i)) for i in range(16)]
POW_512 = [ext(Fraction(10) ** (512 * i)) for i in range(10)]


def scale(value, k):
    """Three-factor scaling; None when a step overflows."""
    m = abs(k)
    if k < 0 and m >= 5120:
        return Fraction(0)
    factors = [POW_UNITS[m % 32]]
    if (m // 32) % 16:
        factors.append(POW_32[(m // 32) % 16])
    if m // 512:
        factors.append(POW_512[m // 512])
    for f in factors:
        value = ext(value * f if k >= 0 else value / f)
        if value is None:
            return None
    return value


def parse(text, sep="."):
    """Returns (value as Fraction, negative flag) or raises Rejected."""
    i, n = 0, len(text)
    while i < n and text[i] == " ":
        i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    acc = Fraction(0)
    overflow = False
    consumed = False
    f = 0

    def digits(count):
        nonlocal i, acc, overflow, consumed
        while i < n and text[i].isascii() and text[i].isdigit():
            if not overflow:
                acc = ext(acc * 10)
                acc = ext(acc + int(text[i])) if acc is not None else None
                overflow = acc is None
            i += 1
            consumed = True
            count += 1
        return count

    digits(0)
    if i < n and text[i] == sep:
        i += 1
        consumed = True
        f = digits(0)
    if not consumed:
        raise Rejected(text)
    x = 0
    if i < n and text[i] in "eE":
        i += 1
        eneg = False
        if i < n and text[i] in "+-":
            eneg = text[i] == "-"
            i += 1
        while i < n and text[i].isascii() and text[i].isdigit() and x < 500:
            x = 10 * x + int(text[i])
            i += 1
        if eneg:
            x = -x
    while i < n and text[i] == " ":
        i += 1
    if i != n or overflow:
        raise Rejected(text)
    value = scale(acc, x - f)
    if value is None:
        raise Rejected(text)
    return value, negative


def _round_half_even_int(x):
    n = x.numerator // x.denominator
    rest = x - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return n


def format_value(v, sep="."):
    if v == 0 or abs(v) < Fraction(2) ** -16382:
        return "0"
    a = abs(v)
    e2 = _floor_log2(a)
    # A first estimate of the decimal exponent: 19728 / 65536 is log10(2)
    # rounded down to 16 bits, so this is within one of the true exponent.
    e0 = (e2 * 19728) // 65536 + 1
    d = e0 - 5
    while Fraction(10) ** d <= a:  # exact decimal exponent: 10^(d-1) <= a < 10^d
        d += 1
    e0 = min(e0, d)
    scaled = _round_half_even_int(scale(a, 18 - e0))
    if scaled >= 10 ** 18:
        scaled = _round_half_even_int(ext(Fraction(scaled, 10)))
        e0 += 1
    s = str(scaled)
    assert len(s) == 18, s
    digits = int(s[:15]) + (1 if s[15] >= "5" else 0)
    if digits == 10 ** 15:
        digits = 1
        e0 += 1
    ds = str(digits).rstrip("0")
    e = e0
    if -3 <= e <= 15:
        if e <= 0:
            body = "0" + sep + "0" * -e + ds
        else:
            body = ds[:e].ljust(e, "0") + (sep + ds[e:] if len(ds) > e else "")
    else:
        body = ds[0] + (sep + ds[1:] if len(ds) > 1 else "") + "E" + str(e - 1)
    return ("-" if v < 0 else "") + body


TABLE = {
    "half-wave": ("0.45", "1.41", Fraction(1), "3.09", "波纹系数:1.21", "脉动系数:1.57"),
    "full-wave": ("0.9", "2.83", Fraction(1), "1.48", "波纹系数:0.67", "脉动系数:0.484"),
    "bridge": ("0.9", "1.41", Fraction(1, 2), "1.32", "波纹系数:0.67", "脉动系数:0.484"),
    "three-phase-half-wave": ("1.17", "2.45", None, "1.38", "波纹系数:0.67", "脉动系数:0.484"),
    "three-phase-bridge": ("2.34", "2.45", None, "1.05", "波纹系数:0.06", "脉动系数:0.042"),
}


def report(kind, drop, volt, res, sep="."):
    """The nine lines, or ('EConvertError'|fault class, message)."""
    values = []
    for text in (drop, volt, res):
        try:
            value, negative = parse(text, sep)
        except Rejected:
            return ("EConvertError", "'%s' is not a valid floating point value" % text)
        try:
            values.append(to_double(-value if negative else value))
        except Fault as fault:
            return (fault.args[0], "Floating point overflow")
    dd, sv, rl = values
    lvf, rvf, dcf, tf, ripple, pulse = TABLE[kind]
    lvf, rvf, tf = (dbl(Fraction(x)) for x in (lvf, rvf, tf))
    if dcf is None:
        dcf = dbl(Fraction(1, 3))
    try:
        lv = to_double(ext_op(ext_op(sv - dd) * lvf))
        if rl == 0:
            if lv == 0:
                raise Fault("EInvalidOp")
            raise Fault("EZeroDivide")
        lc = to_double(ext_op(lv / rl))
        lp = to_double(ext_op(lv * lc))
        drv = to_double(ext_op(rvf * sv))
        tr = to_double(ext_op(ext_op(tf * lv) * lc))
        dc = ext_op(dcf * lc)
    except Fault as fault:
        messages = {"EOverflow": "Floating point overflow",
                    "EZeroDivide": "Floating point division by zero",
                    "EInvalidOp": "Invalid floating point operation"}
        return (fault.args[0], messages[fault.args[0]])
    f = lambda x: format_value(x, sep)
    return ["****计算结果****", "负载电压:" + f(lv) + "V", "负载电流:" + f(lc) + "A",
            "负载功率:" + f(lp) + "W", ripple, pulse,
            "二极管承受最大反向电压Vdr:" + f(drv) + "V", "二极管平均电流:" + f(dc) + "A",
            "整流变压器平均计算容量Pt:" + f(tr) + "VA"]
