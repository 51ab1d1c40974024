#!/usr/bin/env python3
"""Makes the search benchmark's archive: folders of Pisarel documents (*.PSR) and MS-DOS text
files (*.TXT) in CP866 with CR LF line ends, of Russian business text with markup: headings in
other fonts, underlined words, font changes inside words, hidden note lines. The same bytes on
every run (its own seeded generator).

Usage: make_archive.py FOLDER [FILES [KB_PER_FILE]]   (defaults 20000 files of 50 KB, 1 GB)
"""
import os
import random
import sys

# Words of contracts, letters and acts, the commonest first (their weights fall with the rank).
WORDS = """
и в на с по не о к от за для что из до при со как или а также то его их все этого
договор договора договору договором поставки поставка поставку товара товар товаров
сторона стороны сторон сторонами оплата оплаты оплату счёт счета счёту срок сроки срока
цена цены стоимость сумма суммы рублей рубля копеек процентов акт акта актом пункт пункта
пунктом настоящего настоящий покупатель покупателя поставщик поставщика продавец
продавца заказчик заказчика исполнитель исполнителя работ работы услуг услуги
обязуется обязан обязательства обязательств ответственность ответственности случае
течение дней календарных рабочих месяца года года момента подписания исполнения
условия условиями порядке порядок согласно соответствии требованиями приложение
приложения приложением директор директора генерального главный бухгалтер печать
подпись адрес телефон банк банка реквизиты расчётный счёт корреспондентский бик инн
кпп огрн москва москвы санкт петербург область района улица дом офис город
неустойка неустойки пени штраф штрафа убытков претензия претензии споры споров
арбитражном суде законодательством российской федерации гражданского кодекса
качество качества количество количества ассортимент партии партия доставка доставки
склад склада транспортом отгрузка отгрузки накладная накладной счёт-фактура
приёмка приёмки передачи передача хранения упаковка маркировка гарантия гарантии
экземплярах юридическую силу одинаковую изменения дополнения письменной форме
""".split()

LATIN = "ООО ЗАО ОАО ИП НДС ГОСТ ТУ No. Ltd GmbH invoice contract".split()

HEADINGS = ["ДОГОВОР ПОСТАВКИ", "АКТ ПРИЁМКИ", "СЧЁТ НА ОПЛАТУ", "ПРЕДМЕТ ДОГОВОРА",
            "ОТВЕТСТВЕННОСТЬ СТОРОН", "ПОРЯДОК РАСЧЁТОВ", "РЕКВИЗИТЫ СТОРОН"]

ESC = b"\xff"


def cp(text):
    return text.encode("cp866")


def make_line(rng, weights):
    """One line of a document, as bytes without its line end."""
    kind = rng.random()
    if kind < 0.02:
        return ESC + b"\xe8" + cp("заметка: " + " ".join(rng.choices(WORDS, weights, k=6)))
    if kind < 0.06:
        heading = rng.choice(HEADINGS)
        return b"    " + ESC + b"1" + cp(heading) + ESC + b"0"
    width = rng.randint(40, 76)
    parts = []
    size = 0
    if kind < 0.30:
        parts.append(ESC + rng.choice(b"23456789").to_bytes(1, "little"))
    while size < width:
        word = rng.choices(WORDS, weights)[0] if rng.random() > 0.03 else rng.choice(LATIN)
        if rng.random() < 0.1:
            word = word.capitalize()
        b = cp(word)
        r = rng.random()
        if r < 0.03:
            b = ESC + b"_" + b + ESC + b"."  # an underlined word
        elif r < 0.045 and len(b) > 3:
            # A font change inside the word: grep sees two pieces.
            at = rng.randint(1, len(b) - 1)
            b = b[:at] + ESC + rng.choice(b"0123").to_bytes(1, "little") + b[at:]
        parts.append(b)
        size += len(word) + 1
        if rng.random() < 0.08:
            parts.append(cp(rng.choice(",.;:")))
    if rng.random() < 0.05:
        parts.insert(0, b"\t")
    return b" ".join(parts)


def main():
    folder = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    kb = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    rng = random.Random(32)
    weights = [1.0 / (rank + 8) for rank in range(len(WORDS))]
    # Documents are drawn from a pool of lines, which is as good as fresh lines for a search
    # and keeps the making quick.
    pool = [make_line(rng, weights) + b"\r\n" for _ in range(200000)]
    os.makedirs(folder, exist_ok=True)
    for n in range(files):
        sub = os.path.join(folder, "%03d" % (n // 200))
        if n % 200 == 0:
            os.makedirs(sub, exist_ok=True)
        lines = rng.choices(pool, k=kb * 1024 // 60)
        name = "doc%05d.%s" % (n, "PSR" if n % 4 else "TXT")
        with open(os.path.join(sub, name), "wb") as out:
            out.write(b"".join(lines))


if __name__ == "__main__":
    main()
