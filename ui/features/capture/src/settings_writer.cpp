/*
 * Writes one settings key so that a single store write runs at a time and a newer value replaces
 * one still waiting. The first caller becomes the writer and loops while values are pending;
 * callers arriving meanwhile wait on settled() until done_ reaches their number. Each caller then
 * rethrows the error of the batch that covered it.
 */
#include "kestova/capture/settings_writer.hpp"

#include <qcoro/qcorosignal.h>

namespace kestova::capture {

std::exception_ptr SettingsKeyWriter::outcome(uint64_t request) const {
    for (const Batch& b : batches_) {
        // Batches are kept in rising order, so after batches ending at 1 and 3, request 2 gets the
        // result of 3.
        if (b.last >= request) return b.error;
    }
    return nullptr;
}

QCoro::Task<void> SettingsKeyWriter::write(std::shared_ptr<SettingsKeyWriter> w, QJsonValue value) {
    const uint64_t mine = ++w->requested_;
    w->pending_ = std::move(value);
    if (w->running_) {
        while (w->done_ < mine) co_await qCoro(w.get(), &SettingsKeyWriter::settled);
        if (std::exception_ptr e = w->outcome(mine)) std::rethrow_exception(e);
        co_return;
    }
    w->running_ = true;
    while (w->pending_) {
        QJsonValue next = std::move(*w->pending_);
        w->pending_.reset();
        // Read before the co_await: requests arriving during the write belong to the next batch.
        const uint64_t carried = w->requested_;
        std::exception_ptr error;
        try {
            std::shared_ptr<playback::SettingsStore> store = w->store_ ? w->store_() : nullptr;
            if (!store) throw std::runtime_error("no settings store");
            co_await store->write(w->key_, next);
        } catch (...) {
            error = std::current_exception();
        }
        w->batches_.push_back(Batch{carried, error});
        while (w->batches_.size() > 32) w->batches_.pop_front();
        w->done_ = carried;
        emit w->settled();
    }
    w->running_ = false;
    if (std::exception_ptr e = w->outcome(mine)) std::rethrow_exception(e);
}

}  // namespace kestova::capture
