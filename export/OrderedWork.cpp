#include "OrderedWork.h"

#include <algorithm>

namespace dorvek {

TOrderedWork::TOrderedWork(TPlan plan, std::function<void(std::size_t, unsigned)> work, std::function<void()> done)
    : plan_(std::move(plan)), work_(std::move(work)), done_(std::move(done)) {
    plan_.Window = std::max<std::size_t>(plan_.Window, 1);
    slots_.resize(plan_.Window);
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(std::max(plan_.Workers, 1u), plan_.Count));
    threads_.reserve(threads);
    for (unsigned worker = 0; worker < threads; ++worker) threads_.emplace_back([this, worker] { Work(worker); });
}

TOrderedWork::~TOrderedWork() {
    Stop();
    for (std::thread& thread : threads_) thread.join();
}

bool TOrderedWork::IsDone(std::size_t item) const {
    return item < nextTake_ || slots_[item % plan_.Window].Done;
}

bool TOrderedWork::MayStart() const {
    if (stopped_ || next_ >= plan_.Count || next_ >= nextTake_ + plan_.Window) return false;
    const std::size_t after = next_ < plan_.After.size() ? plan_.After[next_] : kNone;
    return after == kNone || IsDone(after);
}

void TOrderedWork::AdvanceTurn() {
    while (turnItem_ < next_ && slots_[turnItem_ % plan_.Window].TurnEnded) ++turnItem_;
}

void TOrderedWork::Work(unsigned worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        start_.wait(lock, [this] { return stopped_ || next_ >= plan_.Count || MayStart(); });
        if (!MayStart()) break;
        const std::size_t item = next_++;
        ++running_;
        // The next item may be free to start as well.
        start_.notify_all();
        lock.unlock();
        work_(item, worker);
        lock.lock();
        TSlot& slot = slots_[item % plan_.Window];
        slot.Done = true;
        slot.TurnEnded = true;
        --running_;
        AdvanceTurn();
        // An item waiting for this one may start; the caller may take it.
        start_.notify_all();
        ready_.notify_all();
        turn_.notify_all();
        if (done_) {
            lock.unlock();
            done_();
            lock.lock();
        }
    }
    // Nothing more starts: a caller waiting for the end must see it.
    ready_.notify_all();
}

bool TOrderedWork::FinishedLocked() const {
    return (stopped_ || next_ >= plan_.Count) && running_ == 0 && nextTake_ == next_;
}

std::optional<std::size_t> TOrderedWork::TakeLocked() {
    if (nextTake_ >= next_ || !slots_[nextTake_ % plan_.Window].Done) return std::nullopt;
    slots_[nextTake_ % plan_.Window] = TSlot{};
    // The window moves on: another item may start.
    start_.notify_all();
    return nextTake_++;
}

std::optional<std::size_t> TOrderedWork::Take() {
    std::lock_guard lock(mutex_);
    return TakeLocked();
}

std::optional<std::size_t> TOrderedWork::Wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] {
        return (nextTake_ < next_ && slots_[nextTake_ % plan_.Window].Done) || FinishedLocked();
    });
    return TakeLocked();
}

bool TOrderedWork::Finished() const {
    std::lock_guard lock(mutex_);
    return FinishedLocked();
}

void TOrderedWork::Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    start_.notify_all();
    ready_.notify_all();
}

void TOrderedWork::WaitTurn(std::size_t item) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [this, item] { return turnItem_ >= item; });
}

void TOrderedWork::EndTurn(std::size_t item) {
    std::lock_guard lock(mutex_);
    slots_[item % plan_.Window].TurnEnded = true;
    AdvanceTurn();
    turn_.notify_all();
}

} // namespace dorvek
