#!/usr/bin/env python3
"""Makes the key of the local-book statistics once: two 80-bit primes p and q from a seeded
generator, the modulus N = p*q, the public exponent 65537 and the private exponent d.

The helper keeps N (helper/bookmath.cpp, "kBookModulus"); the book writer keeps N and d
(helper/tools/bookkey.h). Run: python3 makebookkey.py [seed]; the checked-in key came from seed
20250205. The output is the two C++ word arrays, least significant word first.
"""
import random
import sys


def is_probable_prime(n, rng):
    if n < 4:
        return n in (2, 3)
    if n % 2 == 0:
        return False
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for _ in range(64):
        a = rng.randrange(2, n - 1)
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def prime_80(rng, e):
    while True:
        # The top two bits set, so that N has its full 160 bits.
        n = rng.getrandbits(80) | (3 << 78) | 1
        if (n - 1) % e and is_probable_prime(n, rng):
            return n


def words(n, count=5):
    return ", ".join("0x%08x" % ((n >> (32 * i)) & 0xffffffff) for i in range(count))


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 20250205
    rng = random.Random(seed)
    e = 65537
    p = prime_80(rng, e)
    q = prime_80(rng, e)
    while q == p:
        q = prime_80(rng, e)
    n = p * q
    d = pow(e, -1, (p - 1) * (q - 1))
    assert n.bit_length() == 160
    assert pow(pow(123456789, d, n), e, n) == 123456789
    print("seed %d: N has %d bits" % (seed, n.bit_length()))
    print("kBookModulus = {%s};" % words(n))
    print("kBookPrivateExponent = {%s};" % words(d))


if __name__ == "__main__":
    main()
