// The analysis worker: one new thread per file decodes and analyses it (djDecode) while the
// calling thread, the UI thread, only waits on its event loop and may cancel.
//
// analyseFile answers the pair (analysis, wave) or fails with DjFormatError carrying one of
// "Analyse annulée" (the cancel signal completed before a result arrived), "Analyse interrompue"
// (the worker ended without an answer), "Analyse trop longue", "Fichier non décodable",
// "Audio vide". A thread that cannot be started fails with its std::system_error unchanged. A
// result that arrives after a cancel is still delivered: the caller checks its own state after
// the wait.
//
// The worker shares nothing with the caller but the cancel flag and the job's answer, handed over
// through the UI thread's event loop. Threads: call on a thread with a Qt event loop (the UI).
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kestova/dj/dj_analysis.hpp"
#include "kestova/dj/dj_decoder.hpp"
#include "kestova/library/folders.hpp"

namespace kestova::dj {

// A one-shot cancel signal; copies share it. Completing it again changes nothing.
class DjCancel {
public:
    void complete() noexcept { flag_->store(true); }
    bool completed() const noexcept { return flag_->load(); }
    std::shared_ptr<std::atomic<bool>> flag() const { return flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// What the library run calls; tests put their own in djAnalyserProvider.
using DjAnalyser = std::function<QCoro::Task<DjAnalysisResult>(std::string decoder, std::string path,
                                                                std::optional<DjCancel> cancel)>;

QCoro::Task<DjAnalysisResult> analyseFile(std::string decoder, std::string path, std::optional<DjCancel> cancel = {},
                                          DjDecodeLimits limits = {});

// How many runOffThread callers have not yet been answered on their loop. Whoever stops running
// the loop while one is out leaves that caller suspended for good (a test's end waits for none).
inline std::atomic<int> offThreadRuns{0};

// Runs `work` on a new thread and answers its value (or its exception) on the caller's loop.
template <class T>
QCoro::Task<T> runOffThread(std::function<T()> work) {
    struct Job {
        std::shared_ptr<library::Gate> gate = std::make_shared<library::Gate>();
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto job = std::make_shared<Job>();
    std::thread([job, work = std::move(work)] {
        try {
            job->value.emplace(work());
        } catch (...) {
            job->error = std::current_exception();
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [job] { job->gate->open(); }, Qt::QueuedConnection);
    }).detach();
    ++offThreadRuns;  // the answer comes back on this thread, after this
    library::Gate::Awaiter wait{job->gate};
    co_await wait;
    --offThreadRuns;
    if (job->error) std::rethrow_exception(job->error);
    co_return std::move(*job->value);
}

}  // namespace kestova::dj
