/*
 * Checks that ids are unique, also across the pieces of a split read. A piece's parser only notes
 * its ids; one shared UniqueIds then runs through the notes and applies the same See to them.
 */
#include "xliff2/Xliff2Split.h"

#include <memory>

#include "text/MessageText.h"
#include "xliff/ExpatSupport.h"
#include "xliff2/Xliff2Parser.h"

namespace morbanek::xliff2_detail {

bool UniqueIds::See(Kind kind, std::string_view id) {
    if (noting_) {
        // A kind and the id, which holds no NUL in XML, ended by one.
        notes_ += static_cast<char>(kind);
        notes_ += id;
        notes_ += '\0';
        return true;
    }
    switch (kind) {
        case Kind::kFile: {
            const bool fresh = files_.Insert(id);
            groups_.Clear();
            units_.Clear();
            return fresh;
        }
        case Kind::kGroup: return groups_.Insert(id);
        case Kind::kUnit: return units_.Insert(id);
    }
    return true;
}

bool UniqueIds::SeeNotes(std::string_view notes) {
    while (!notes.empty()) {
        const std::size_t end = notes.find('\0');
        // For the notes "Ff1", NUL, "Uu1", NUL, the first end is 3, the id "f1", and 4 bytes are
        // removed.
        if (end == std::string_view::npos) return false;
        if (!See(static_cast<Kind>(notes[0]), notes.substr(1, end - 1))) return false;
        notes.remove_prefix(end + 1);
    }
    return true;
}

xliff_detail::SplitFormat Xliff2SplitFormat(const StateRule& rule) {
    xliff_detail::SplitFormat format;
    format.unitTag = "<unit";
    // `rule` is captured by reference and must outlive the format and its parsers.
    format.parser = [&rule](TranslatedHandler& handler) { return std::make_unique<Xliff2Parser>(handler, rule); };
    // One read's ids, shared by the copies std::function makes.
    auto ids = std::make_shared<UniqueIds>();
    format.across = [ids](std::string_view notes) { return ids->SeeNotes(notes); };
    return format;
}

std::u16string RepeatedId(std::string_view id, std::u16string_view element) {
    return u"the id " + QuotedText(xliff_detail::Utf16(id)) + u" is used by two <" + std::u16string(element) +
           u"> elements where ids are unique";
}

}  // namespace morbanek::xliff2_detail
