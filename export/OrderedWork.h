#pragma once
// Items worked on by several threads at once and handed back in their order:
// the parallel part of a run over many tables. Items start in order; the
// caller's thread takes them back in order, so that what it says about each
// one comes out as a sequential run would say it.
//
// Memory stays bounded by the window: an item starts only while fewer than
// Window items lie between the next one to take back and it, so the caller
// keeps at most Window results (a ring indexed by item % Window will do).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dorvek {

class TOrderedWork {
public:
    static constexpr std::size_t kNone = SIZE_MAX;

    struct TPlan {
        std::size_t Count = 0;
        unsigned Workers = 1;
        std::size_t Window = 1;
        // Item i starts only once item After[i] (an earlier one) is done;
        // kNone, or an After shorter than Count: it waits for none.
        std::vector<std::size_t> After;
    };

    // work(item, worker) runs in worker thread number worker (0 ... Workers-1)
    // and must not throw. done, when given, is called in the worker thread
    // after each item, for a caller that waits on something other than Wait.
    TOrderedWork(TPlan plan, std::function<void(std::size_t item, unsigned worker)> work,
                 std::function<void()> done = {});
    // Stops, then waits for the items under way.
    ~TOrderedWork();
    TOrderedWork(const TOrderedWork&) = delete;
    TOrderedWork& operator=(const TOrderedWork&) = delete;

    // The next item in order once it is done; nullopt while it is not.
    std::optional<std::size_t> Take();
    // As Take, waiting until the next item is done; nullopt once Finished.
    std::optional<std::size_t> Wait();
    // True once every item that was started has been taken and no more will start.
    bool Finished() const;

    // No item starts after this; the items under way go on to their end.
    void Stop();

    // For items that write into one shared target in their order: WaitTurn
    // returns once every earlier item has ended its turn, which an item does
    // with EndTurn or by being done.
    void WaitTurn(std::size_t item);
    void EndTurn(std::size_t item);

private:
    struct TSlot {
        bool Done = false;
        bool TurnEnded = false;
    };
    void Work(unsigned worker);
    bool MayStart() const;        // with mutex_ held
    bool IsDone(std::size_t item) const;
    void AdvanceTurn();           // with mutex_ held
    bool FinishedLocked() const;
    std::optional<std::size_t> TakeLocked();

    TPlan plan_;
    std::function<void(std::size_t, unsigned)> work_;
    std::function<void()> done_;
    mutable std::mutex mutex_;
    std::condition_variable start_, ready_, turn_;
    std::vector<TSlot> slots_; // by item % Window, for the items from nextTake_ to next_
    std::size_t next_ = 0;     // the next item to start
    std::size_t nextTake_ = 0; // the next item to take back
    std::size_t turnItem_ = 0; // the item whose turn it is
    unsigned running_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace dorvek
