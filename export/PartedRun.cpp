#include "PartedRun.h"

#include "engine/TableParts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvek {

namespace {

// One part's records as laid out.
struct TDonePart {
    std::string Bytes;
    std::uint64_t Records = 0;
    TConversionCounts Counts;
    std::exception_ptr Error;        // what ended the part early; Bytes hold the records before it
    std::unique_ptr<TTable> Table;   // read, for its .MB claims
    bool Done = false;
};

// Lays out one part's records; a failure ends the part where it came.
void LayOut(TTable& part, TPartWriter& writer, TDonePart& done, std::atomic<std::uint64_t>& records,
            const std::atomic<bool>& stop) {
    writer.Begin(part);
    while (!part.Eof() && !stop.load(std::memory_order_relaxed)) {
        const std::size_t finished = done.Bytes.size();
        try {
            writer.Record(done.Bytes);
        } catch (...) {
            done.Bytes.resize(finished); // nothing of a line broken off
            throw;
        }
        ++done.Records;
        records.fetch_add(1, std::memory_order_relaxed);
        part.Next();
    }
}

class TPartedRun {
public:
    TPartedRun(TTableParts& parts, const TRecordSink& sink, unsigned workers)
        : parts_(parts), sink_(sink), done_(parts.Count()), ahead_(2 * std::size_t(workers)) {
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~TPartedRun() { Stop(); }

    // The next part in table order once a worker has it; the gauge and the
    // guard are looked at while it waits.
    TDonePart Take(std::size_t k, TCustomGauge& bar, const TRunGuard* guard) {
        std::unique_lock lock(mutex_);
        while (!done_[k].Done) {
            ready_.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            Show(bar);
            if (guard) guard->Check();
            lock.lock();
        }
        return std::move(done_[k]);
    }
    // The writer has taken part k: one more may be read ahead.
    void Written(std::size_t k) {
        {
            std::lock_guard lock(mutex_);
            written_ = k + 1;
        }
        room_.notify_all();
    }
    void Show(TCustomGauge& bar) const {
        bar.SetProgress(static_cast<int>(std::min<std::uint64_t>(records_.load(std::memory_order_relaxed), INT_MAX)));
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }
    // Part k read once more, after the parts before it: its values meet the
    // .MB blocks those took, where a walk of the whole table meets them.
    TDonePart Redo(std::size_t k) {
        TDonePart part;
        try {
            part.Table = parts_.Reopen(k);
            const std::unique_ptr<TPartWriter> writer = sink_.PartWriter();
            LayOut(*part.Table, *writer, part, records_, stopFlag_);
            part.Counts = part.Table->ConversionCounts();
        } catch (...) {
            part.Error = std::current_exception();
        }
        return part;
    }

private:
    void Work() {
        for (;;) {
            std::size_t k;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [this] { return stop_ || next_ >= done_.size() || next_ < written_ + ahead_; });
                if (stop_ || next_ >= done_.size()) return;
                k = next_++;
            }
            TDonePart part;
            try {
                part.Table = parts_.Open(k);
                const std::unique_ptr<TPartWriter> writer = sink_.PartWriter();
                LayOut(*part.Table, *writer, part, records_, stopFlag_);
                part.Counts = part.Table->ConversionCounts();
            } catch (...) {
                part.Error = std::current_exception();
            }
            part.Done = true;
            {
                std::lock_guard lock(mutex_);
                done_[k] = std::move(part);
            }
            ready_.notify_all();
        }
    }

    TTableParts& parts_;
    const TRecordSink& sink_;
    std::vector<TDonePart> done_;
    std::size_t ahead_;
    std::size_t next_ = 0, written_ = 0;
    bool stop_ = false;
    std::atomic<bool> stopFlag_{false};
    std::atomic<std::uint64_t> records_{0};
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::vector<std::thread> threads_;

public:
    void StopWorkersBetweenRecords() { stopFlag_.store(true, std::memory_order_relaxed); }
};

} // namespace

bool WriteTableInParts(const TSinkTable& table, TRecordSink& sink, TCustomGauge& bar, TTableNotes& notes,
                       unsigned workers, const TRunGuard* guard) {
    if (workers < 2 || !sink.PartWriter()) return false;
    // Small tables are cut finer, so that every worker has parts to do.
    const std::unique_ptr<TTableParts> parts = table.Data->SplitIntoParts(kPartBytes, 4 * std::size_t(workers));
    if (!parts) return false;
    sink.BeginTable(table);
    TConversionCounts counts;
    {
        TPartedRun run(*parts, sink, workers);
        try {
            for (std::size_t k = 0; k < parts->Count(); ++k) {
                TDonePart part = run.Take(k, bar, guard);
                if (!part.Error && !parts->Accept(k, *part.Table)) part = run.Redo(k);
                part.Table.reset();
                sink.AppendPart(part.Bytes);
                notes.Records += part.Records;
                counts = Sum(counts, part.Counts);
                if (part.Error) std::rethrow_exception(part.Error);
                run.Written(k);
                run.Show(bar);
            }
        } catch (...) {
            run.StopWorkersBetweenRecords();
            run.Stop();
            throw;
        }
    }
    parts->Finish(counts);
    notes.Conversion = table.Data->ConversionCounts();
    sink.EndTable(notes);
    return true;
}

} // namespace dorvek
