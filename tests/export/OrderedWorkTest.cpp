// Items worked on by several threads, handed back in order: the order, the
// window that bounds what is kept, the waits for an earlier item, the stop
// and the turns of a shared target.

#include "export/OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <vector>

using namespace dorvek;

namespace {

// A flag threads wait on.
class TGate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Counts up; waits for a count.
class TCounter {
public:
    void Add() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    void WaitFor(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Some work of a length that varies with the item, without sleeping.
void Spin(std::size_t item) {
    volatile std::uint64_t x = item;
    for (std::size_t i = 0; i < (item * 7919) % 20000; ++i) x = x * 6364136223846793005ull + 1;
}

std::vector<std::size_t> TakeAll(TOrderedWork& work) {
    std::vector<std::size_t> taken;
    while (std::optional<std::size_t> item = work.Wait()) taken.push_back(*item);
    return taken;
}

std::vector<std::size_t> Numbers(std::size_t count) {
    std::vector<std::size_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = i;
    return v;
}

} // namespace

TEST(OrderedWork, EveryItemOnceInOrderWhateverOrderTheyEndIn) {
    for (unsigned workers : {1u, 2u, 8u}) {
        SCOPED_TRACE(workers);
        std::vector<std::atomic<int>> runs(300);
        TOrderedWork work({300, workers, 16, {}}, [&](std::size_t item, unsigned worker) {
            EXPECT_LT(worker, workers);
            Spin(item);
            ++runs[item];
        });
        EXPECT_EQ(TakeAll(work), Numbers(300));
        EXPECT_TRUE(work.Finished());
        for (const auto& r : runs) EXPECT_EQ(r, 1);
    }
    // No items: finished at once.
    TOrderedWork none({0, 4, 4, {}}, [](std::size_t, unsigned) { ADD_FAILURE(); });
    EXPECT_EQ(none.Wait(), std::nullopt);
    EXPECT_TRUE(none.Finished());
}

// Items 1, 2 and 3 end before item 0: they wait until item 0 is taken.
TEST(OrderedWork, ALaterItemDoneEarlyWaitsForTheOnesBefore) {
    TGate first;
    TCounter laterDone;
    TOrderedWork work({4, 4, 4, {}}, [&](std::size_t item, unsigned) {
        if (item == 0) first.Pass();
    }, [&] { laterDone.Add(); });
    laterDone.WaitFor(3);
    EXPECT_EQ(work.Take(), std::nullopt);
    EXPECT_FALSE(work.Finished());
    first.Open();
    EXPECT_EQ(TakeAll(work), Numbers(4));
}

// An item starts only while fewer than the window's items lie between the
// next to take back and it. The taker notes each item after Wait gave it, so
// a worker may be one item ahead of the note.
TEST(OrderedWork, TheWindowBoundsTheItemsKept) {
    for (std::size_t window : {1u, 3u, 10u}) {
        SCOPED_TRACE(window);
        std::atomic<std::size_t> takenNoted = 0, worst = 0;
        TOrderedWork work({200, 8, window, {}}, [&](std::size_t item, unsigned) {
            const std::size_t ahead = item + 1 - takenNoted;
            for (std::size_t w = worst; ahead > w && !worst.compare_exchange_weak(w, ahead);) {}
            Spin(item);
        });
        std::size_t expected = 0;
        while (std::optional<std::size_t> item = work.Wait()) {
            EXPECT_EQ(*item, expected++);
            takenNoted = *item + 1;
        }
        EXPECT_EQ(expected, 200u);
        EXPECT_LE(worst, window + 1);
    }
}

// Item 5 waits for item 2 (as a table waits for an earlier one with the same
// target), however long item 2 takes; items between them do not wait.
TEST(OrderedWork, AnItemWaitsForTheOneItComesAfter) {
    TGate slow;
    std::atomic<bool> twoDone = false, fiveStarted = false;
    TCounter othersDone;
    std::vector<std::size_t> after(8, TOrderedWork::kNone);
    after[5] = 2;
    TOrderedWork work({8, 4, 8, after}, [&](std::size_t item, unsigned) {
        if (item == 2) {
            slow.Pass();
            twoDone = true;
        }
        if (item == 5) {
            fiveStarted = true;
            EXPECT_TRUE(twoDone);
        }
        if (item == 3 || item == 4) othersDone.Add();
    });
    othersDone.WaitFor(2);
    EXPECT_FALSE(fiveStarted);
    slow.Open();
    EXPECT_EQ(TakeAll(work), Numbers(8));
    EXPECT_TRUE(fiveStarted);
}

// After Stop the items under way end and are taken; no other starts.
TEST(OrderedWork, StopLetsTheItemsUnderWayEnd) {
    TGate hold;
    TCounter started;
    std::set<std::size_t> ran;
    std::mutex ranMutex;
    TOrderedWork work({100, 3, 10, {}}, [&](std::size_t item, unsigned) {
        {
            std::lock_guard lock(ranMutex);
            ran.insert(item);
        }
        started.Add();
        hold.Pass();
    });
    started.WaitFor(3);
    work.Stop();
    hold.Open();
    EXPECT_EQ(TakeAll(work), Numbers(3));
    EXPECT_TRUE(work.Finished());
    EXPECT_EQ(ran, (std::set<std::size_t>{0, 1, 2}));
}

// Items that write into one target take their turns in order; an item that
// never asks for its turn (odd items here) passes it on by being done.
TEST(OrderedWork, TurnsInItemOrder) {
    std::vector<std::size_t> written;
    std::mutex writtenMutex;
    TOrderedWork* self = nullptr;
    TGate ready;
    TOrderedWork work({120, 6, 12, {}}, [&](std::size_t item, unsigned) {
        ready.Pass();
        Spin(120 - item);
        if (item % 2) return;
        self->WaitTurn(item);
        {
            std::lock_guard lock(writtenMutex);
            written.push_back(item);
        }
        Spin(item);
        self->EndTurn(item);
        Spin(item + 1);
    });
    self = &work;
    ready.Open();
    EXPECT_EQ(TakeAll(work), Numbers(120));
    std::vector<std::size_t> even;
    for (std::size_t i = 0; i < 120; i += 2) even.push_back(i);
    EXPECT_EQ(written, even);
}
