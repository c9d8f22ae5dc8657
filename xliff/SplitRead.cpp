#include "xliff/SplitRead.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/OrderedBatches.h"
#include "xliff/ExpatSupport.h"
#include "xliff/SplitPiece.h"
#include "xliff/SplitPlan.h"
#include "xliff/XliffReader.h"

namespace morbanek::xliff_detail {

namespace {

using Code = XliffResult::Code;

// Hands on what the one-thread parse finds after the files and units the
// split read handed out already.
class AfterDelivered final : public TranslatedHandler {
public:
    AfterDelivered(TranslatedHandler& inner, std::size_t files, std::size_t units)
        : inner_(inner), files_(files), units_(units) {}
    bool OnFile(const TranslatedFileInfo& file) override {
        if (files_ > 0) return --files_, true;
        return inner_.OnFile(file);
    }
    bool OnUnit(TranslatedUnit&& unit) override {
        if (units_ > 0) return --units_, true;
        return inner_.OnUnit(std::move(unit));
    }
    bool KeepReading() override { return inner_.KeepReading(); }

private:
    TranslatedHandler& inner_;
    std::size_t files_;
    std::size_t units_;
};

XliffResult StoppedByCaller() { return Placeless(Code::kStopped, u"stopped by the caller"); }

// The calling thread's half: the pieces in order, checked against what
// the piece before them left open, handed to the handler.
class Delivery {
public:
    Delivery(const SplitSource& source, TranslatedHandler& handler) : source_(source), handler_(handler) {}

    enum class State { kGoing, kDoubt, kStopped };

    void Deliver(Piece& piece) {
        if (state_ != State::kGoing) return;
        if (piece.wrapper->tags != open_) {
            // A <group> or a <file> began or ended before the piece: parsed
            // again behind what really is open there.
            Wrapper actual;
            if (!MakeWrapper(source_, open_, actual)) return Doubt();
            Parse(source_, actual, piece);
            ++reparsed_;
        }
        if (!piece.readable || !piece.result.Ok() || (!piece.last && !piece.between)) return Doubt();
        if (source_.format.across && !source_.format.across(piece.notes)) return Doubt();
        std::size_t f = 0;
        const auto files = [&](std::size_t before) {
            for (; f < piece.files.size() && piece.filesAt[f] <= before; ++f) {
                TranslatedFileInfo& file = piece.files[f];
                file.line += line_ - 1;
                ++files_;
                if (!handler_.OnFile(file)) return false;
            }
            return true;
        };
        for (std::size_t u = 0; u < piece.units.size(); ++u) {
            if (!files(u)) return Stop();
            TranslatedUnit& unit = piece.units[u];
            unit.line += line_ - 1;
            ++units_;
            if (!handler_.OnUnit(std::move(unit))) return Stop();
        }
        if (!files(piece.units.size())) return Stop();
        open_ = piece.open;
        line_ += piece.breaks;
    }

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] const Tags& open() const { return open_; }
    [[nodiscard]] std::size_t files() const { return files_; }
    [[nodiscard]] std::size_t units() const { return units_; }
    [[nodiscard]] std::size_t reparsed() const { return reparsed_; }
    void Stop() { state_ = State::kStopped; }

private:
    void Doubt() { state_ = State::kDoubt; }

    const SplitSource& source_;
    TranslatedHandler& handler_;
    State state_ = State::kGoing;
    Tags open_;               // what the pieces so far left open
    std::uint64_t line_ = 1;  // the line the next piece begins on
    std::size_t files_ = 0;   // handed out so far
    std::size_t units_ = 0;
    std::size_t reparsed_ = 0;
};

}  // namespace

XliffResult ReadXliffSplit(const SplitSource& source, XliffHandler& handler, const SplitOptions& options) {
    const std::optional<std::vector<std::uint64_t>> cuts = options.threads > 0 ? PlanCuts(source, options) : std::nullopt;
    if (!cuts) return source.serial(handler);
    if (options.report != nullptr) options.report->pieces = cuts->size();
    Delivery delivery(source, handler);
    const auto piece = [&](std::size_t i, Piece& out) {
        out.begin = (*cuts)[i];
        out.last = i + 1 == cuts->size();
        out.end = out.last ? source.size : (*cuts)[i + 1];
    };
    // The first piece, the file's start, on this thread: what it leaves
    // open is what every other piece is taken to begin behind.
    const Wrapper none;
    if (!handler.KeepReading()) return StoppedByCaller();
    {
        Piece first;
        piece(0, first);
        first.wrapper = &none;
        Parse(source, none, first);
        delivery.Deliver(first);
    }
    Wrapper guess;
    if (delivery.state() == Delivery::State::kGoing && !MakeWrapper(source, delivery.open(), guess)) {
        return source.serial(handler);
    }
    {
        OrderedBatches<Piece> pool(
            // A piece waiting for each thread keeps them busy; more would
            // hold their units in memory for nothing.
            options.threads, options.threads + 1, OrderedBatches<Piece>::Delivery::kCallingThread,
            [&](Piece& p) { Parse(source, *p.wrapper, p); }, [&](Piece& p) { delivery.Deliver(p); });
        bool keepReading = true;
        for (std::size_t i = 1; i < cuts->size() && delivery.state() == Delivery::State::kGoing; ++i) {
            // What was handed to the threads before is handed out still, as
            // the one-thread read hands out what it parsed before.
            keepReading = handler.KeepReading();
            if (!keepReading) break;
            std::unique_ptr<Piece> next = pool.Spare();
            if (!next) next = std::make_unique<Piece>();
            piece(i, *next);
            next->wrapper = &guess;
            pool.Submit(std::move(next));
        }
        if (delivery.state() == Delivery::State::kGoing) {
            pool.Finish(nullptr);
        } else {
            pool.Stop();
        }
        if (!keepReading && delivery.state() == Delivery::State::kGoing) delivery.Stop();
    }
#ifdef __GLIBC__
    // The units were made in the arenas of the threads that parsed them and
    // freed here: what the merge allocates next (its edits, the output)
    // cannot reuse that memory unless it goes back to the system.
    (void)::malloc_trim(0);
#endif
    if (options.report != nullptr) {
        options.report->reparsed = delivery.reparsed();
        options.report->fellBack = delivery.state() == Delivery::State::kDoubt;
    }
    switch (delivery.state()) {
        case Delivery::State::kGoing: return {};
        case Delivery::State::kStopped: return StoppedByCaller();
        case Delivery::State::kDoubt: break;
    }
    AfterDelivered rest(handler, delivery.files(), delivery.units());
    return source.serial(rest);
}

XliffResult ReadBytesSplit(std::string_view bytes, SplitFormat format,
                           std::function<XliffResult(std::string_view bytes, XliffHandler& handler)> serial,
                           XliffHandler& handler, const SplitOptions& options) {
    SplitSource source;
    source.format = std::move(format);
    source.size = bytes.size();
    source.read = [bytes](std::uint64_t at, std::size_t n, char* out) {
        if (at > bytes.size() || n > bytes.size() - at) return false;
        std::memcpy(out, bytes.data() + at, n);
        return true;
    };
    source.serial = [bytes, &serial](XliffHandler& serialHandler) { return serial(bytes, serialHandler); };
    return ReadXliffSplit(source, handler, options);
}

XliffResult ReadXliffBytesSplit(std::string_view bytes, XliffHandler& handler, const SplitOptions& options) {
    return ReadBytesSplit(bytes, Xliff1SplitFormat(), &ReadXliffBytes, handler, options);
}

}  // namespace morbanek::xliff_detail
