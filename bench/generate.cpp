// bench_generate: writes a QVR document of N segments and the same segments
// as a PO file, for the benchmarks. The same seed and count give the same
// bytes on every machine: the random numbers come from our own generator,
// not from the standard library's distributions, whose output may differ
// between library versions.
//
// usage: bench_generate SEGMENTS SEED OUT.qvr OUT.po
//
// The texts are what translators meet: English sources, targets in German,
// French, Russian, Japanese and Chinese, now and then an emoji (outside the
// Basic Multilingual Plane), paired, empty and unpaired inline tags,
// entities, and a few damaged segments (a key given twice, no source, a line
// without a key, bytes that are not UTF-8), which the reader leaves out and
// the PO file therefore does not hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// SplitMix64: small, fast and fully specified.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); the tiny modulo bias does not matter here.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // True with the given chance in percent.
    bool Percent(unsigned p) { return Below(100) < p; }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    std::uint64_t state_;
};

constexpr const char* kEnglish[] = {
    "the",      "file",     "press",   "button",  "to",       "save",     "your",    "changes", "before",
    "closing",  "window",   "select",  "option",  "from",     "menu",     "printer", "settings", "open",
    "document", "page",     "and",     "or",      "click",    "here",     "continue", "user",    "manual",
    "error",    "warning",  "cannot",  "be",      "found",    "network",  "connection", "update", "version",
    "install",  "software", "device",  "restart", "system",   "data",     "backup",  "copy",    "paste",
    "delete",   "folder",   "name",    "new",     "edit",     "view",     "help",    "tools",   "format",
    "table",    "insert",   "image",   "text",    "line",     "paragraph", "is",     "not",     "a",
    "with",     "for",      "all",     "this",    "that",     "when",     "if",      "then",    "you",
};
constexpr const char* kGermanWords[] = {
    "Drücken",  "Sie",      "die",       "Schaltfläche", "um",       "Änderungen", "zu",     "speichern",
    "bevor",    "das",      "Fenster",   "schließen",    "Wählen",   "Öffnen",     "Größe",  "Einstellungen",
    "Drucker",  "für",      "über",      "Gerät",        "Datei",    "Menü",       "Überprüfen", "Straße",
    "Schlüssel", "Übersetzung", "können", "nicht",       "gefunden", "werden",     "und",    "oder",
    "mit",      "ein",      "Verbindung", "Netzwerk",    "Sicherung", "Ordner",    "Tabelle", "Bild",
};
constexpr const char* kFrenchWords[] = {
    "Élément",  "à",        "été",      "créé",     "sélectionnez", "la",      "fenêtre", "paramètres",
    "réseau",   "mise",     "jour",     "déjà",     "où",           "ça",      "l'écran", "enregistrer",
    "les",      "modifications", "avant", "de",     "fermer",       "le",      "fichier", "dossier",
    "impossible", "trouvé", "mettre",   "à",        "jour",         "logiciel", "système", "données",
};
constexpr const char* kRussianWords[] = {
    "Нажмите", "кнопку", "Сохранить", "файл",   "перед",  "закрытием", "окна",    "Выберите",
    "параметр", "в",     "меню",      "принтер", "ошибка", "сеть",     "обновить", "версия",
    "данные",  "папка",  "таблица",   "текст",  "и",      "или",      "не",      "найден",
};
constexpr const char* kJapaneseWords[] = {
    "ファイル", "を",   "保存", "して", "ください", "ボタン", "押す", "設定", "画面", "印刷",
    "開く",     "閉じる", "エラー", "が", "発生",   "しました", "ネットワーク", "接続", "更新", "の",
};
constexpr const char* kChineseWords[] = {
    "请",   "按",   "保存", "按钮", "文件", "设置", "打印机", "窗口", "打开", "关闭",
    "错误", "网络", "连接", "更新", "的",   "数据", "文件夹", "表格", "图片", "文本",
};
constexpr const char* kEmoji[] = {"😀", "👍", "🎉", "✅", "⚠️", "🚀", "📄", "🔧"};
constexpr const char* kStatus[] = {"translated", "translated", "draft", "approved", "needs-review"};
constexpr const char* kNotes[] = {"Check the term.", "Keep the button name as in the UI.", "Length limit: 40 characters.",
                                  "Terminology: see glossary §3.", "Client asked for formal address."};

struct Pair {
    const char* open;
    const char* close;
};
constexpr Pair kPaired[] = {{"<b>", "</b>"},
                            {"<i>", "</i>"},
                            {"<u>", "</u>"},
                            {"<span class=\"ui\">", "</span>"},
                            {"<a href=\"http://example.com/help?topic=1&amp;lang=en\">", "</a>"}};
constexpr const char* kEmpty[] = {"<br/>", "<ph n=\"1\"/>", "<img src=\"icon.png\" alt=\"\"/>", "<x/>"};
constexpr const char* kEntities[] = {"&amp;", "&lt;", "&gt;", "&#10;", "&quot;"};

enum class Language { kGerman, kFrench, kRussian, kJapanese, kChinese };

// The markup around the words of one segment, shared by its source and
// target so that both carry the same tags.
struct Plan {
    std::size_t words = 0;
    bool paired = false;
    Pair pair{};
    double pairFrom = 0, pairTo = 0;  // fractions of the word count
    bool empty = false;
    const char* emptyTag = nullptr;
    double emptyAt = 0;
    bool unpairedStart = false, unpairedEnd = false;
    bool entity = false;
    const char* entityText = nullptr;
    bool emoji = false;
    const char* emojiText = nullptr;
    bool stray = false;  // a bare "<" or "&" as a hand-written document may hold
};

Plan MakePlan(Random& random) {
    Plan plan;
    // Mostly short sentences, a long one now and then.
    plan.words = 3 + random.Below(10) + (random.Percent(15) ? random.Below(25) : 0);
    plan.paired = random.Percent(35);
    plan.pair = random.Pick(kPaired);
    const double a = static_cast<double>(random.Below(100)) / 100.0, b = static_cast<double>(random.Below(100)) / 100.0;
    plan.pairFrom = a < b ? a : b;
    plan.pairTo = a < b ? b : a;
    plan.empty = random.Percent(20);
    plan.emptyTag = random.Pick(kEmpty);
    plan.emptyAt = static_cast<double>(random.Below(100)) / 100.0;
    plan.unpairedStart = random.Percent(3);
    plan.unpairedEnd = random.Percent(3);
    plan.entity = random.Percent(10);
    plan.entityText = random.Pick(kEntities);
    plan.emoji = random.Percent(6);
    plan.emojiText = random.Pick(kEmoji);
    plan.stray = random.Percent(1);
    return plan;
}

std::string Render(Random& random, const Plan& plan, std::size_t words, bool english, Language language) {
    const bool spaced = english || (language != Language::kJapanese && language != Language::kChinese);
    const std::size_t pairFrom = static_cast<std::size_t>(plan.pairFrom * static_cast<double>(words));
    std::size_t pairTo = static_cast<std::size_t>(plan.pairTo * static_cast<double>(words));
    if (pairTo <= pairFrom) pairTo = pairFrom + 1;
    const std::size_t emptyAt = static_cast<std::size_t>(plan.emptyAt * static_cast<double>(words));
    std::string out;
    if (plan.unpairedEnd) out += "</i>";
    for (std::size_t w = 0; w < words; ++w) {
        if (w > 0 && spaced) out += ' ';
        if (plan.paired && w == pairFrom) out += plan.pair.open;
        if (plan.empty && w == emptyAt) out += plan.emptyTag;
        std::string word;
        if (english) {
            word = random.Pick(kEnglish);
            if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        } else {
            switch (language) {
                case Language::kGerman: word = random.Pick(kGermanWords); break;
                case Language::kFrench: word = random.Pick(kFrenchWords); break;
                case Language::kRussian: word = random.Pick(kRussianWords); break;
                case Language::kJapanese: word = random.Pick(kJapaneseWords); break;
                case Language::kChinese: word = random.Pick(kChineseWords); break;
            }
        }
        out += word;
        if (plan.paired && w + 1 == pairTo) out += plan.pair.close;
        if (plan.entity && w == words / 2) {
            if (spaced) out += ' ';
            out += plan.entityText;
        }
    }
    if (plan.unpairedStart) out += " <b>";
    if (plan.emoji) {
        if (spaced) out += ' ';
        out += plan.emojiText;
    }
    if (plan.stray) out += english ? " 5 < 6 & more" : " 5 < 6 & mehr";
    out += spaced ? "." : "。";
    return out;
}

// One "key: value" line of a QVR block.
void AppendLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key).append(": ").append(value).append("\n");
}

// A PO string literal: backslashes and double quotes escaped.
void AppendPoString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: bench_generate SEGMENTS SEED OUT.qvr OUT.po\n", stderr);
        return 2;
    }
    const std::size_t count = std::strtoull(argv[1], nullptr, 10);
    Random random(std::strtoull(argv[2], nullptr, 10));
    std::FILE* qvr = std::fopen(argv[3], "wb");
    std::FILE* po = std::fopen(argv[4], "wb");
    if (qvr == nullptr || po == nullptr) {
        std::perror("bench_generate");
        return 1;
    }
    std::fputs("QVR 1\nsource-language: en-US\ntarget-language: de-DE\ntitle: Benchmark document\n"
               "created: 2024-01-01T00:00:00Z\ncreator: bench_generate\n",
               qvr);
    std::fputs("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: de\\n\"\n", po);

    std::string block, entry;
    for (std::size_t index = 1; index <= count; ++index) {
        const Plan plan = MakePlan(random);
        const auto language = static_cast<Language>(random.Pick({0, 0, 0, 1, 1, 2, 3, 3, 4}));
        const std::string source = Render(random, plan, plan.words, true, language);
        const bool cjk = language == Language::kJapanese || language == Language::kChinese;
        const std::size_t targetWords = cjk ? plan.words : plan.words + random.Below(4);
        const bool hasTarget = !random.Percent(4);
        const std::string target = hasTarget ? Render(random, plan, targetWords, false, language) : std::string();
        const std::string status = random.Pick(kStatus);
        const bool hasNote = random.Percent(10);
        const std::string note = hasNote ? random.Pick(kNotes) : "";

// A known GCC 12 false positive in release builds (GCC bug 105329): a
// one-character literal assigned to a std::string, inlined, is taken for a
// memcpy of overlapping ranges (-Wrestrict). Clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        block.assign("\n");
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        // A few damaged segments at fixed places, one kind after the other.
        const bool damaged = index % 997 == 500;
        if (damaged) {
            switch ((index / 997) % 4) {
                case 0: AppendLine(block, "source", source), AppendLine(block, "source", source); break;
                case 1: break;  // no source
                case 2: AppendLine(block, "source", source), block += "this line has no key\n"; break;
                case 3: AppendLine(block, "source", source + " \xFF\xFE"); break;
            }
        } else {
            AppendLine(block, "source", source);
        }
        if (hasTarget) AppendLine(block, "target", target);
        AppendLine(block, "status", status);
        if (hasNote) AppendLine(block, "note", note);
        std::fwrite(block.data(), 1, block.size(), qvr);

        if (!damaged) {
// The same GCC 12 false positive as for block above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
            entry.assign("\n");
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
            if (hasNote) entry.append("#. ").append(note).append("\n");
            entry += "msgid ";
            AppendPoString(entry, source);
            entry += "\nmsgstr ";
            AppendPoString(entry, target);
            entry += "\n";
            std::fwrite(entry.data(), 1, entry.size(), po);
        }
    }
    if (std::fclose(qvr) != 0 || std::fclose(po) != 0) {
        std::perror("bench_generate");
        return 1;
    }
    return 0;
}
