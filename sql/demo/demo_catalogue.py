#!/usr/bin/python3
"""Writes the SQL of the demo catalogue to standard output (Python standard library only).

The statements fill a database that already holds sql/catalogue.sql; scripts/load-demo-catalogue
runs both through `psql -v ON_ERROR_STOP=1`. Every body is generated here, deterministically, so a
test or the demo can rebuild the expected bytes with the same functions (see `body_of`).

The demo holds:
* companies, systems and options with Polish names, one of them without files (empty versd);
* files of various sizes (0 B, 1 B, small, 100 KB, 3 MB) with known dates, among them one at
  exactly midnight and one with an odd number of seconds;
* a directory row (blank naz, kattar "<prg>\\DANE") placed before the file that goes into it;
* an option picture (a small BMP) in ikona;
* the installer's own option (KRV/INS/K51, program file "Kor5100"), which the update monitor
  compares with the program folder (`--write-files KRV INS K51 <folder>` writes its files there);
* an option for the file-set check (KRV/SKL/DEM, four files), whose "<prg>" source folder the demo
  points at a folder that differs from it in every way;
* the definitions set SRC/DFS/STD with the parameter files of the programs, the comparison
  database "Bz_Ugrd.db3" (an empty SQLite file) and the updater under both its names "Swapex.exe"
  and "SwapexOldV.exe": the built companion, whose path is given as `--swapex <path>`.
"""

import datetime
import hashlib
import os
import sqlite3
import struct
import sys
import tempfile
import zlib

CRLF = "\r\n"


def sql_text(value):
    """A text literal; apostrophes doubled (standard_conforming_strings is on)."""
    if value is None:
        return "NULL"
    return "'" + value.replace("'", "''") + "'"


def sql_bytes(data):
    if data is None:
        return "NULL"
    return "'\\x" + data.hex() + "'::bytea"


def sql_bool(value):
    return "TRUE" if value else "FALSE"


def pseudo_random(seed, size):
    """size bytes from a hash chain: incompressible, deterministic."""
    out = bytearray()
    block = hashlib.sha256(seed.encode()).digest()
    while len(out) < size:
        out += block
        block = hashlib.sha256(block).digest()
    return bytes(out[:size])


def bitmap(width, height):
    """A 24-bit BMP (the platform's bitmap stream form) with a simple two-colour pattern."""
    row_size = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            inside = 3 <= x < width - 3 and 3 <= y < height - 3
            diagonal = abs(x - y) <= 1 or abs(x + y - width + 1) <= 1
            if inside and diagonal:
                row += bytes((255, 255, 255))      # white cross (BGR)
            elif inside:
                row += bytes((160, 80, 0))         # blue field
            else:
                row += bytes((0, 0, 192))          # red frame
        row += bytes(row_size - len(row))
        pixels += row
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return file_header + info_header + bytes(pixels)


def empty_sqlite_db():
    """An empty SQLite database file made by the sqlite3 module."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "Bz_Ugrd.db3")
        con = sqlite3.connect(path)
        con.execute("VACUUM")
        con.close()
        with open(path, "rb") as f:
            return f.read()


def program_stub(title):
    """A stand-in program: a shell script that says what it is."""
    return ("#!/bin/sh\n"
            "# Kor5100 demo program\n"
            "echo '" + title + "'\n").encode("utf-8")


# The rows that hold the built updater; their bodies are the file given with --swapex.
UPDATERS = ("Swapex.exe", "SwapexOldV.exe")


def parameter_file(firsmb, syssmb, opcsmb):
    return (firsmb + ";" + syssmb + ";" + opcsmb + CRLF).encode("cp1250")


# Options: (firm, firsmb, syst, syssmb, opcja, opcsmb, wyr, skrnaz, skrpar, plkexe, akt, icon, opis)
OPTIONS = [
    ("Korvet", "KRV", "Księgowość", "KSG", "Standard", "STD", "KSG",
     "Księgowość", "/baza=FK", "Ksieg.exe", True, True,
     "Księgowość: wersja standardowa.\nZażółć gęślą jaźń – ZAŻÓŁĆ GĘŚLĄ JAŹŃ."),
    ("Korvet", "KRV", "Księgowość", "KSG", "Pro", "PRO", "KSG",
     "Księgowość Pro", "/baza=FK /pro", "Ksieg.exe", False, False,
     "Księgowość: wersja rozszerzona."),
    ("Korvet", "KRV", "Kadry i płace", "KIP", "Standard", "STD", "KIP",
     "Kadry", "", "Kadry.exe", True, False,
     "Kadry i płace."),
    ("Korvet", "KRV", "Magazyn", "MAG", "Test", "TST", "MAG",
     "Magazyn test", "", "Magazyn.exe", False, False,
     "Opcja bez plików: data ostatniego pliku jest pusta."),
    ("Piekarnia Łódź", "PLD", "Magazyn", "MAG", "Standard", "STD", "MAG",
     "Magazyn Łódź", "'piekarnia'", "Magazyn.exe", True, False,
     "Magazyn piekarni (apostrof w parametrach: 'piekarnia')."),
    ("Korvet", "KRV", "Sklep", "SKL", "Demo", "DEM", "SKL",
     "Sklep", "", "Sklep.exe", False, False,
     "Sklep: jego pliki porównuje z katalogiem obok programu przycisk Sprawdź."),
    ("Korvet", "KRV", "Instalator", "INS", "Kor5100", "K51", "INS",
     "Instalator Kor5100", "", "Kor5100", True, False,
     "Instalator programów: jego własne pliki, porównywane przez Monitor aktualizacji."),
    ("Definicje", "SRC", "Definicje", "DFS", "Standard", "STD", "DFS",
     "", "", "", False, False,
     "Zestaw definicji: pliki parametrów programów, baza porównań i programy aktualizacji."),
]

PRG = "<prg>"
DANE = "<prg>\\DANE"

# Files per option, in list order: (naz, kattar, data, body, noupg)
# naz "" is a directory row.
FILES = {
    ("KRV", "KSG", "STD"): [
        ("", DANE, "2023-11-17 18:00:00", None, False),
        ("Ksieg.exe", PRG, "2023-11-17 18:29:15", program_stub("Księgowość Standard"), False),
        ("Ksieg.src", PRG, "2023-11-17 18:29:16", parameter_file("KRV", "KSG", "STD"), False),
        ("Pusty.txt", PRG, "2022-01-01 12:00:00", b"", False),
        ("Jeden.bin", PRG, "2022-01-02 00:00:00", b"\x00", False),
        ("Wzory.xml", DANE, "2023-03-05 14:07:09",
         ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wzory>\n"
          + "".join("  <wzor nr=\"%d\">Zażółć gęślą jaźń %d</wzor>\n" % (i, i) for i in range(40))
          + "</wzory>\n").encode("utf-8"), False),
        ("Raporty.dat", PRG, "2023-10-01 08:15:00", pseudo_random("Raporty.dat", 100 * 1024), False),
        ("Lokalne.ini", PRG, "2021-06-30 23:59:58", "[Ustawienia]\r\nDrukarka=LPT1\r\n".encode("cp1250"), True),
    ],
    ("KRV", "KSG", "PRO"): [
        ("Ksieg.exe", PRG, "2024-02-29 10:00:00", program_stub("Księgowość Pro"), False),
        ("Ksieg.src", PRG, "2024-02-29 10:00:01", parameter_file("KRV", "KSG", "PRO"), False),
        ("Pomoc.chm", PRG, "2024-01-05 00:00:00", pseudo_random("Pomoc.chm", 3 * 1024 * 1024), False),
    ],
    ("KRV", "KIP", "STD"): [
        ("Kadry.exe", PRG, "2024-04-12 07:30:45", program_stub("Kadry i płace"), False),
        ("Kadry.src", PRG, "2024-04-12 07:30:45", parameter_file("KRV", "KIP", "STD"), False),
        ("Stawki 2024.txt", PRG, "2024-01-01 00:00:00",
         "Stawki podatku: 12%, 32%\r\nUlga: 'bez zmian'\r\nŚcieżka: C:\\Kadry\\{rok}\r\n".encode("cp1250"), False),
    ],
    ("KRV", "MAG", "TST"): [],
    ("KRV", "SKL", "DEM"): [
        ("Sklep.exe", PRG, "2024-03-11 10:00:00", program_stub("Sklep"), False),
        ("Sklep.src", PRG, "2024-03-11 10:00:01", parameter_file("KRV", "SKL", "DEM"), False),
        ("Cennik.dat", PRG, "2024-03-12 09:30:00", pseudo_random("Cennik.dat", 7 * 1024), False),
        ("Pomoc.txt", PRG, "2024-03-01 08:00:00", "Pomoc programu Sklep.\r\n".encode("cp1250"), False),
    ],
    ("PLD", "MAG", "STD"): [
        ("Magazyn.exe", PRG, "2024-05-20 16:45:30", program_stub("Magazyn Łódź"), False),
        ("Magazyn.src", PRG, "2024-05-20 16:45:31", parameter_file("PLD", "MAG", "STD"), False),
    ],
    ("KRV", "INS", "K51"): [
        ("Kor5100", PRG, "2024-06-03 09:15:00", program_stub("Kor5100"), False),
        ("Kor5100.src", PRG, "2024-06-03 09:15:01", parameter_file("KRV", "INS", "K51"), False),
        ("Kor5100.ini", PRG, "2024-05-02 08:00:00", "[Kor5100]\r\nJezyk=PL\r\n".encode("cp1250"), False),
        ("Kordiag.exe", PRG, "2024-06-04 07:00:00", program_stub("Kor5100 diagnostyka"), False),
        ("Faktura.fr3", PRG, "2024-04-18 11:20:00", pseudo_random("Faktura.fr3", 12 * 1024), False),
        ("Raport.fr3", PRG, "2024-04-18 11:25:00", pseudo_random("Raport.fr3", 9 * 1024), False),
        ("Pomoc.chm", PRG, "2024-03-01 00:00:00", pseudo_random("Kor5100 Pomoc.chm", 60 * 1024), False),
        ("Licencja.txt", PRG, "2023-12-31 23:59:59", "Licencja demonstracyjna.\r\n".encode("cp1250"), False),
        ("korrap.dll", PRG, "2024-05-30 14:00:00", pseudo_random("korrap.dll", 40 * 1024), False),
        ("korexp.dll", PRG, "2024-05-30 14:05:00", pseudo_random("korexp.dll", 30 * 1024), False),
        ("Nowosci.txt", PRG, "2024-06-03 09:00:00", "Nowości wersji 2024.06.\r\n".encode("cp1250"), False),
        ("Ustawienia.ini", PRG, "2024-01-15 10:00:00", "[Lokalne]\r\nDrukarka=LPT1\r\n".encode("cp1250"), True),
        ("Szablon.xml", DANE, "2024-02-02 12:00:00", "<szablon/>\n".encode("utf-8"), False),
    ],
    ("SRC", "DFS", "STD"): [
        ("Kor5100.src", PRG, "2024-06-03 09:15:01", parameter_file("KRV", "INS", "K51"), False),
        ("Ksieg.src", PRG, "2023-11-17 18:29:16", parameter_file("KRV", "KSG", "STD"), False),
        ("Kadry.src", PRG, "2024-04-12 07:30:45", parameter_file("KRV", "KIP", "STD"), False),
        ("Magazyn.src", PRG, "2024-05-20 16:45:31", parameter_file("PLD", "MAG", "STD"), False),
        ("Bz_Ugrd.db3", PRG, "2020-02-20 20:20:20", empty_sqlite_db(), False),
        ("Swapex.exe", PRG, "2019-09-09 09:09:09", None, False),
        ("SwapexOldV.exe", PRG, "2019-09-09 09:09:09", None, False),
    ],
}

# Files marked as a necessary update: (crtdat, crtinf), shown in the update monitor's last columns.
CRITICAL = {
    (("KRV", "INS", "K51"), "Kordiag.exe"): ("2024-06-05 07:00:00", "Pilna poprawka diagnostyki: zainstaluj przed 10 czerwca."),
}

LOADED = "2024-06-01 12:00:00"  # dz: when the rows were loaded
KATSRC = "C:\\KORVET\\Wzorce"


def extension(naz):
    """The lower-case part of naz after its first ".", at most 8 characters."""
    if "." not in naz:
        return ""
    return naz.split(".", 1)[1].lower()[:8]


def body_of(symbols, naz):
    """The bytes the demo stores for a file (for checks)."""
    for row in FILES[symbols]:
        if row[0] == naz:
            return row[3]
    raise KeyError(naz)


def option_ref(symbols):
    f, s, o = symbols
    return ('(SELECT id FROM env."STMS0000" WHERE firsmb=%s AND syssmb=%s AND opcsmb=%s)'
            % (sql_text(f), sql_text(s), sql_text(o)))


def emit(out, updater):
    """The statements; updater is the bytes of the built updater."""
    out.write("-- Kor5100 demo catalogue, generated by sql/demo/demo_catalogue.py\n")
    out.write("SET client_encoding = 'UTF8';\n")
    out.write("SET standard_conforming_strings = on;\n")
    out.write("BEGIN;\n")
    icon = bitmap(32, 32)
    for (firm, firsmb, syst, syssmb, opcja, opcsmb, wyr, skrnaz, skrpar, plkexe, akt, has_icon,
         opis) in OPTIONS:
        out.write(
            'INSERT INTO env."STMS0000" (firm,firsmb,syst,syssmb,opcja,opcsmb,bl,wyr,opis,todo,'
            "skrnaz,skrpar,plkexe,ikona,versd,akt) VALUES (%s);\n" % ",".join([
                sql_text(firm), sql_text(firsmb), sql_text(syst), sql_text(syssmb), sql_text(opcja),
                sql_text(opcsmb), sql_bool(False), sql_text(wyr), sql_text(opis),
                sql_text("Do zrobienia: sprawdzić {nawiasy} i 'apostrofy'."), sql_text(skrnaz),
                sql_text(skrpar), sql_text(plkexe), sql_bytes(icon if has_icon else None),
                sql_text(""), sql_bool(akt)]))
    for symbols, rows in FILES.items():
        for naz, kattar, data, body, noupg in rows:
            if naz in UPDATERS:
                body = updater
            directory = naz == ""
            crtdat, crtinf = CRITICAL.get((symbols, naz), (None, None))
            out.write(
                'INSERT INTO env."PLKS0000" (stms_id,oper,kattar,naz,data,siz,katsrc,bl,dz,wyr,'
                "noupg,extn,crtdat,crtinf,body) VALUES (%s);\n" % ",".join([
                    option_ref(symbols), sql_text("UPD"), sql_text(kattar), sql_text(naz),
                    sql_text(data), str(0 if body is None else len(body)), sql_text(KATSRC),
                    sql_bool(False), sql_text(LOADED), sql_text(""), sql_bool(noupg),
                    sql_text(extension(naz)), sql_text(crtdat), sql_text(crtinf),
                    sql_bytes(None if directory else body)]))
    # versd: the greatest data of the option's rows in the program's date-time text (the date
    # alone at midnight); empty for an option without rows.
    out.write(
        'UPDATE env."STMS0000" s SET versd = COALESCE((\n'
        "  SELECT CASE WHEN max(p.data)::time = time '00:00' THEN to_char(max(p.data), 'YYYY-MM-DD')\n"
        "              ELSE to_char(max(p.data), 'YYYY-MM-DD HH24:MI:SS') END\n"
        '  FROM env."PLKS0000" p WHERE p.stms_id = s.id), \'\');\n')
    out.write("COMMIT;\n")


def write_files(symbols, folder):
    """Writes the "<prg>" files of an option into folder with the catalogue's bytes and dates; the
    updater is left to the program, which fetches it when it needs it."""
    for naz, kattar, data, body, _ in FILES[symbols]:
        if naz == "" or kattar != PRG or naz in UPDATERS:
            continue
        path = os.path.join(folder, naz)
        with open(path, "wb") as f:
            f.write(body)
        when = datetime.datetime.strptime(data, "%Y-%m-%d %H:%M:%S").timestamp()
        os.utime(path, (when, when))


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "--write-files":
        write_files(tuple(sys.argv[2:5]), sys.argv[5])
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] != "--swapex":
        sys.exit("usage: demo_catalogue.py --swapex <updater> | --write-files <firsmb> <syssmb> <opcsmb> <folder>")
    with open(sys.argv[2], "rb") as f:
        updater = f.read()
    sys.stdout.reconfigure(encoding="utf-8")
    emit(sys.stdout, updater)
