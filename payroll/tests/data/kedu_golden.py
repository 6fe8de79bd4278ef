#!/usr/bin/env python3
# Writes kedu_two_persons.kdu: the declaration file expected for the two-person month of
# kedu_test.cpp (March 2026), every line set down by hand from the file layout and the
# fixture's figures worked out on paper. Run it again only when the layout itself changes.
import os

Z16 = "0" * 16
B = lambda n: " " * n
T = lambda s, n: s[:n].ljust(n)

lines = [
    "<!DOCTYPE KEDU PUBLIC '-//ZUS//DTD KEDU 1.0//PL'[",
    "<!ENTITY wersja '001.000' >",
    "<!ENTITY strona.kodowa 'ISO 8859-2'>",
    "]>",
    "<KEDU>",
    "<naglowek.KEDU>",
    B(139),
    "</naglowek.KEDU>",
]

def payer():
    return ["<DIPL>", "1234567890", T("123456789", 14), B(11), " ", B(9),
            T("Firma Źródło", 31), B(31), B(22), B(8), Z16, Z16, "00", "</DIPL>"]

def opening(doc):
    return ["<ZUS%s.DP>" % doc, "<naglowek.DP>", B(245), "</naglowek.DP>", "<ZUS%s>" % doc]

def closing(doc):
    return ["<OPLR>", "31032026", "</OPLR>", "</ZUS%s>" % doc, "<stopka.DP>", "</stopka.DP>",
            "</ZUS%s.DP>" % doc]

P1 = [T("Źrebiec-Świątek", 31), T("Jaś", 22), "P", "80010112345", "011000"]
P2 = [T("Woźniak", 31), T("Anna", 22), "P", "90020254321", "041100"]

# Benefit report: sick pay 100.00 over 3 + 4 days, rate 10000 / 7 = 1428.5714 grosze.
lines += opening("RSA") + ["<DORSA>", "01042026", "001", "0" * 8, "0" * 8, "</DORSA>"] + payer()
lines += ["<DDORSA>"] + P1 + ["313", "0303", "0503", "03", "A ", "0004286", Z16, Z16, "00", "</DDORSA>"]
lines += ["<DDORSA>"] + P1 + ["313", "1003", "1303", "04", "A ", "0005714", Z16, Z16, "00", "</DDORSA>"]
lines += closing("RSA")

# Report of persons: three persons counted (two active, one with a contract), ZUSRNA.
empty_row = [B(2), B(8), B(8), B(8)]
lines += opening("RNA") + ["<DORNA>", "01042026", "00001", "0" * 10, "0" * 10, "</DORNA>"] + payer()
lines += ["<DDORNA>"] + P1 + [" ", "001001",
          "00500000", "00500000", "00431450",
          "0048800", "0007500", "0012250", "0038831", "0048800", "0032500", "0008100", "0000000",
          "00196781", "00", "0000000", "0000000", "00", "0000000", "00000000",
          "20", "22",
          "01", "01032026", "31032026", "00500000",
          "02", "01032026", "31032026", "00010000"] + empty_row * 8 + [
          "000510000", Z16, Z16, "00", "</DDORNA>"]
lines += ["<DDORNA>"] + P2 + [" ", "000000",
          "00100000", "00100000", "00088740",
          "0009760", "0001500", "0000000", "0007727", "0009760", "0006500", "0001670", "0000000",
          "00036917", "00", "0000000", "0000000", "00", "0000000", "00000000",
          "00", "22",
          "01", "01032026", "31032026", "00100000"] + empty_row * 9 + [
          "000100000", Z16, Z16, "00", "</DDORNA>"]
lines += closing("RNA")

# Settlement declaration.
lines += opening("DRA") + ["<DADRA>", "3", "01042026", B(8), B(6), B(12), "</DADRA>"] + payer()
lines += ["<INN7>", "000002", "00000100", "0", "162", "</INN7>"]
lines += ["<ZSDRAI>", "0000117120", "0000048000", "0000165120", "0000058560", "0000009000",
          "0000067560", "0000058560", "0000039000", "0000097560"] + [B(10)] * 9 + [
          "0000012250", "0000009770", "0000022020", "0000012250", "0000000000", "0000012250",
          "0000009770", "0000009770"] + [B(10)] * 5 + [B(11), "</ZSDRAI>"]
lines += ["<ZWDRA>", B(10), B(10), B(10), "0000000000", "00000000000", "</ZWDRA>"]
lines += ["<RIVDRA>", B(11), B(11), "</RIVDRA>"]
lines += ["<ZSDRA>", "0000046558", B(10), B(10), "00000046558", "</ZSDRA>"]
lines += ["<ZDRAV>", "0000012250", "0000000500", "00000012750", "</ZDRAV>"]
lines += ["<LSKD>", "000000246448", "</LSKD>"]
lines += ["<KNDK>", B(10), B(10), B(10), B(11), "</KNDK>"]
lines += ["<DDDU>", B(6), B(10), B(10), B(10), B(1), "</DDDU>"]
lines += ["<OPLS>", "00000", "00001", "00000", "00001", "00000", "00002", "01042026", "31032026",
          "</OPLS>", "</ZUSDRA>", "<stopka.DP>", "</stopka.DP>", "</ZUSDRA.DP>"]
lines += ["<stopka.KEDU>", "</stopka.KEDU>", "</KEDU>"]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kedu_two_persons.kdu")
with open(out, "wb") as f:
    for line in lines:
        f.write(line.encode("iso8859_2") + b"\r\n")
