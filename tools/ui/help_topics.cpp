/*
 * Holds the help texts as one table and finds an entry by its key. helpTopics() builds the table
 * on its first call, passing most texts through topicText(), which gives them a common layout of
 * heading and spaced paragraphs; the entry HASLA takes its text ready made from haslaTopicText().
 * findHelpTopic() searches that table and hands out a pointer into it, which is sound because the
 * table is neither changed nor rebuilt afterwards. A new topic needs only a new entry in the
 * table; the search picks it up without further changes.
 */
#include "tools/ui/help_topics.h"

#include "tools/ui/joq_help_hasla.h"

namespace zep {
namespace {
// Joins a heading and its paragraphs so that an empty line stands before each of them. Heading H
// with paragraphs A and B becomes CR LF, H, CR LF, CR LF, A, CR LF, CR LF, B, CR LF. An empty list
// gives the heading alone. The parts are plain char pointers read as UTF-8, so this source must
// stay saved in UTF-8 or the Polish letters come out wrong. The pointers are used only during the
// call; the result owns its text.
QString topicText(const char* heading, std::initializer_list<const char*> paragraphs)
{
    // The leading line break makes the empty first line, and the trailing one ends the heading
    // line. The heading is a string of its own, apart from the topic's caption, so renaming a
    // topic means changing both.
    QString text = QStringLiteral("\r\n") + QString::fromUtf8(heading) + QStringLiteral("\r\n");
    // The break before a paragraph makes the empty line, the break after it ends its last line.
    // Breaks inside a paragraph are left alone, which is why lists are written as one paragraph
    // with single CR LF between their items: they stay close together. Passing each item as a
    // separate paragraph would put an empty line between them.
    for (const char* p : paragraphs)
        text += QStringLiteral("\r\n") + QString::fromUtf8(p) + QStringLiteral("\r\n");
    return text;
}

} // namespace

// Returns the one shared table by reference, in the order in which the entries are written.
// Callers may keep the reference, or a pointer to an entry, until the program's static objects are
// destroyed. They must not hold on to either from the destructor of another static object, since
// the table may be gone by then.
const std::vector<HelpTopic>& helpTopics()
{
    // Built once, on the first call; the language makes other threads wait until it is complete.
    // haslaTopicText() runs during this building, so it must not call helpTopics() itself, and a
    // text it would give later is not picked up. Keys must differ, because the search stops at the
    // first match and a second entry with the same key could not be reached. Mind the commas
    // between paragraphs: two neighbouring literals without one are joined by the compiler into a
    // single paragraph, without an error.
    static const std::vector<HelpTopic> topics{
        {QStringLiteral("GRAFIK"), QString::fromUtf8("Grafik planowanych zleceń"),
         topicText("GRAFIK PLANOWANYCH ZLECEŃ", {"Grafik pokazuje kalendarz warsztatu: dla każdego dnia i każdego doradcy serwisowego oraz mechanika komórki z zaplanowanymi wizytami klientów.",
                   "Komórki dnia:\r\n- kolor biały - czas wolny\r\n- kolor żółty - wizyta zaplanowana\r\n- kolor czerwony - czas zajęty przez zlecenie w toku\r\n- kolor szary - dzień wolny od pracy",
                   "Obsługa myszą:\r\n- kliknięcie komórki wybiera dzień i godzinę\r\n- dwukrotne kliknięcie wolnej komórki dodaje planowaną wizytę\r\n- dwukrotne kliknięcie zajętej komórki otwiera szczegóły wizyty\r\n- prawy przycisk myszy otwiera menu: przesuń, usuń, zamień na zlecenie",
                   "Dodanie planowanej wizyty: wskaż klienta i pojazd, podaj zakres prac i przewidywany czas, wybierz doradcę i mechanika. Zapis rezerwuje czas w grafikach obu osób.",
                   "Grafik szczegółowy pokazuje dzień jednej osoby z podziałem na kwadranse; przeciągnięcie wizyty myszą zmienia jej godzinę."})},
        {QStringLiteral("MONIT"), QString::fromUtf8("Monitor stanu zleceń"),
         topicText("MONITOR STANU ZLECEŃ", {"Monitor pokazuje aktywne zlecenia warsztatu i czas, który upłynął od ich przyjęcia, od rozpoczęcia prac i od planowanego terminu wydania.",
                   "Progi czasowe (w minutach) dzielą zlecenia na pasma: w terminie, zagrożone, opóźnione; każde pasmo ma własny kolor. Progi i częstotliwość odświeżania ustawia się w opcjach monitora.",
                   "Przewidywane opóźnienie: dwukrotne kliknięcie zlecenia pozwala wpisać spodziewany czas opóźnienia i jego przyczynę; informacja jest widoczna dla doradcy prowadzącego zlecenie."})},
        {QStringLiteral("ABC"), QString::fromUtf8("Analizator stanów optymalnych"),
         topicText("ANALIZATOR STANÓW OPTYMALNYCH", {"Analiza przebiega w dwóch etapach.",
                   "Etap 1 - priorytety zamawiania: towary dzieli się na grupy A, B i C według wartości i częstości sprzedaży w wybranym okresie.\r\n- A - towary o największym udziale w obrocie\r\n- B - towary o średnim udziale\r\n- C - pozostałe towary",
                   "Etap 2 - stany minimalne i maksymalne: dla każdej grupy podaje się zapas w dniach sprzedaży; program wylicza stan minimalny i maksymalny każdego towaru.",
                   "Punkty przywracania: przed zapisaniem nowych stanów program zachowuje poprzednie; z listy punktów przywracania można wrócić do stanów z wybranego dnia."})},
        {QStringLiteral("ROZLICZ"), QString::fromUtf8("Parowanie zapisów - rozliczenia"),
         topicText("PAROWANIE ZAPISÓW - ROZLICZENIA", {"Na kontach rozrachunkowych zapisy płatności łączy się w pary z zapisami faktur.",
                   "- wskaż konto i kontrahenta\r\n- zaznacz fakturę, a następnie płatność lub płatności, które ją regulują\r\n- przycisk \"Paruj\" zapisuje rozliczenie; nierozliczona reszta pozostaje do dalszego parowania",
                   "Rozliczenie można cofnąć z listy rozliczeń kontrahenta."})},
        {QStringLiteral("ZAMOW"), QString::fromUtf8("Zamówienia automatyczne"),
         topicText("ZAMÓWIENIA AUTOMATYCZNE", {"Program proponuje zamówienie u dostawcy dla towarów, których stan spadł poniżej stanu minimalnego.",
                   "Proponowana ilość to różnica między stanem maksymalnym a stanem bieżącym powiększonym o ilości już zamówione i jeszcze nie dostarczone, zaokrąglona w górę do wielokrotności opakowania dostawcy.",
                   "Propozycję można poprawić przed zapisem; zapis tworzy zamówienie w rejestrze zamówień."})},
        {QStringLiteral("PRD"), QString::fromUtf8("Planowanie produkcji"),
         topicText("PLANOWANIE PRODUKCJI", {"Obsługa myszą ekranu planowania:\r\n- kliknięcie zlecenia produkcyjnego zaznacza je\r\n- przeciągnięcie zlecenia na inny dzień lub stanowisko zmienia termin i miejsce wykonania\r\n- dwukrotne kliknięcie otwiera kartę zlecenia\r\n- prawy przycisk myszy: podział zlecenia, zmiana priorytetu, zakończenie"})},
        {QStringLiteral("GIB1"), QString::fromUtf8("Definiowanie umowy i oświadczenia"),
         topicText("DEFINIOWANIE UMOWY I OŚWIADCZENIA", {"Teksty umów sprzedaży pojazdów i oświadczeń definiuje się jako zwykły tekst, w którym numerowane słowa kluczowe zostaną zastąpione danymi sprzedaży.",
                   "Słowa kluczowe:\r\n- #01 - nazwa nabywcy\r\n- #02 - adres nabywcy\r\n- #03 - marka i model pojazdu\r\n- #04 - numer VIN\r\n- #05 - cena brutto\r\n- #06 - cena słownie\r\n- #07 - data sprzedaży",
                   "Słowo kluczowe wpisuje się razem ze znakiem #; nieznany numer pozostaje w tekście bez zmian."})},
        {QStringLiteral("GIB2"), QString::fromUtf8("Procedury programu"),
         topicText("PROCEDURY PROGRAMU", {"Kolejność pracy przy sprzedaży pojazdu:\r\n- rejestracja pojazdu w kartotece (dane techniczne, VIN, cena)\r\n- przyjęcie pojazdu na stan dokumentem przyjęcia\r\n- rezerwacja pojazdu dla klienta i przyjęcie zaliczki\r\n- sporządzenie umowy i faktury sprzedaży\r\n- wydanie pojazdu protokołem\r\n- przekazanie dokumentów do księgowości"})},
        {QStringLiteral("HASLA"), QString::fromUtf8("Definiowanie indentyfikatorów i uprawnień"), haslaTopicText()},
        {QStringLiteral("PUNO"), QString::fromUtf8("Obsługa modułu kasowego"),
         topicText("OBSŁUGA MODUŁU KASOWEGO", {"Zakładki modułu kasowego:\r\n- Sprzedaż - paragony i faktury do paragonów\r\n- Wpłaty i wypłaty - dokumenty KP i KW\r\n- Raporty - raport kasowy dzienny i okresowy, raporty fiskalne\r\n- Ustawienia - drukarka fiskalna, stawki VAT, formy płatności"})},
        {QStringLiteral("TAZ1"), QString::fromUtf8("Obsługa bieżących zleceń"),
         topicText("OBSŁUGA BIEŻĄCYCH ZLECEŃ", {"Lista bieżących zleceń serwisowych pokazuje zlecenia otwarte i w toku.",
                   "Operacje:\r\n- Nowe zlecenie - przyjęcie pojazdu do serwisu\r\n- Edycja - prace, części i materiały zlecenia\r\n- Wydanie części z magazynu na zlecenie\r\n- Zamknięcie - faktura lub paragon i przeniesienie do archiwum"})},
        {QStringLiteral("TAZ2"), QString::fromUtf8("Obsługa dokumentów archiwalnych"),
         topicText("OBSŁUGA DOKUMENTÓW ARCHIWALNYCH", {"Archiwum zawiera dokumenty, którymi zamknięto zlecenia serwisowe: faktury, paragony i wydania wewnętrzne.",
                   "Dokument archiwalny można przejrzeć i wydrukować ponownie; korekta dokumentu tworzy nowy dokument korygujący."})},
        {QStringLiteral("REM"), QString::fromUtf8("Obsługa remanentu"),
         topicText("OBSŁUGA REMANENTU", {"Tryby wprowadzania: ręczny (wpis ilości przy towarze) i czytnikiem kodów kreskowych.",
                   "Arkusze spisowe drukuje się dla wybranych lokalizacji magazynu; po spisie ilości wpisuje się z arkuszy.",
                   "Różnice: program zestawia stany księgowe i spisane, pokazuje niedobory i nadwyżki wraz z ich wartością.",
                   "Rejestracja remanentu zapisuje stany spisane jako nowe stany magazynowe i tworzy dokumenty różnic."})},
        {QStringLiteral("TUQ"), QString::fromUtf8("Struktura plików typu TUQ"),
         topicText("STRUKTURA PLIKÓW TYPU TUQ", {"Plik TUQ przekazuje dokumenty programów systemu do programu księgowego. Jest plikiem tekstowym; każdy wiersz to jedno pole dokumentu w postaci: znacznik, znak = i wartość.",
                   "Układ pól nagłówka dokumentu:",
                   "- TYP - rodzaj dokumentu (FV, FK, PA, KP, KW, PZ, WZ, RW, MM)\r\n- NUMER - numer dokumentu\r\n- DATA - data wystawienia rrrr-mm-dd\r\n- DATA_SP - data sprzedaży\r\n- DATA_PL - termin płatności\r\n- FORMA - forma płatności\r\n- KONTR - kod kontrahenta\r\n- NIP - NIP kontrahenta\r\n- NAZWA - nazwa kontrahenta\r\n- ADRES - adres kontrahenta\r\n- WALUTA - kod waluty\r\n- KURS - kurs waluty\r\n- NETTO - wartość netto\r\n- VAT - kwota VAT\r\n- BRUTTO - wartość brutto\r\n- OPIS - opis dokumentu\r\n- MAG - symbol magazynu\r\n- ODDZ - numer oddziału",
                   "Pozycje VAT dokumentu (po jednej na stawkę):",
                   "- STAWKA - stawka VAT\r\n- NETTO_S - netto w stawce\r\n- VAT_S - VAT w stawce\r\n- BRUTTO_S - brutto w stawce",
                   "Księgowanie dokumentów według rodzaju:",
                   "FV - faktura sprzedaży\r\n\tdekret: Wn 200 (kontrahent) brutto; Ma 730 (sprzedaż) netto; Ma 222 (VAT należny) VAT\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "FK - faktura korygująca\r\n\tdekret: jak faktura sprzedaży, kwoty ze znakiem korekty\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "PA - paragon\r\n\tdekret: Wn 100 (kasa) brutto; Ma 730 netto; Ma 222 VAT\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "KP - wpłata do kasy\r\n\tdekret: Wn 100 (kasa); Ma 200 (kontrahent) lub konto podane w opisie\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "KW - wypłata z kasy\r\n\tdekret: Wn 200 lub konto podane w opisie; Ma 100 (kasa)\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "PZ - przyjęcie zewnętrzne\r\n\tdekret: Wn 330 (towary) wartość zakupu; Ma 300 (rozliczenie zakupu)\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "WZ - wydanie zewnętrzne\r\n\tdekret: Wn 731 (koszt sprzedanych towarów); Ma 330 (towary) wartość ewidencyjna\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "RW - rozchód wewnętrzny\r\n\tdekret: Wn 4xx (koszty według opisu); Ma 330 (towary)\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "MM - przesunięcie między magazynami\r\n\tdekret: Wn 330 magazyn docelowy; Ma 330 magazyn źródłowy\r\n\tdata księgowania: data wystawienia dokumentu\r\n\tkontrahent: przekazywany dla rozrachunków",
                   "Wiersz KONIEC=1 zamyka dokument; plik może zawierać wiele dokumentów jeden po drugim.",
                   "Kodowanie znaków: strona kodowa 1250; wiersze kończą się znakami CR LF."})},
        {QStringLiteral("MIRO"), QString::fromUtf8("Moduł sprzedaży MIRO"),
         topicText("MODUŁ SPRZEDAŻY MIRO", {"Klawisze modułu sprzedaży ladowej:\r\n- F2 - wyszukanie towaru\r\n- F3 - wybór klienta\r\n- F5 - zmiana ilości\r\n- F6 - rabat\r\n- F8 - usunięcie pozycji\r\n- F10 - zakończenie sprzedaży i wydruk\r\n- Esc - rezygnacja"})},
        {QStringLiteral("YOL1"), QString::fromUtf8("Stawki VAT"),
         topicText("STAWKI VAT", {"Lista stawek VAT pokazuje stawki, które program fakturujący proponuje przy pozycjach dokumentów.",
                   "Każdą stawkę można włączyć lub wyłączyć przyciskiem obok niej; wyłączona stawka nie jest proponowana, ale dokumenty już wystawione z tą stawką pozostają bez zmian."})},
    };
    // No copy is made here; the const reference also keeps callers from adding or removing
    // entries, which would make pointers given out earlier invalid.
    return topics;
}

// Walks the table from the start, which is cheap enough for a short list and a lookup made when
// help is opened. The pointer leads to the entry in the shared table, so the caller must not
// delete it.
const HelpTopic* findHelpTopic(const QString& key)
{
    // The loop variable has to be a reference: with a copy, the address returned below would
    // belong to an object that ends with the loop step. The comparison is the plain one of
    // QString, so "grafik" or "GRAFIK" with a trailing space finds nothing.
    for (const HelpTopic& t : helpTopics())
        if (t.key == key)
            return &t;
    // An unknown key is a normal result and not an error; joq_help answers it with an empty title
    // and a fixed message, so other callers must test for null as well.
    return nullptr;
}

} // namespace zep
