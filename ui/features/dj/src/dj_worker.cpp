#include "kestova/dj/dj_worker.hpp"

namespace kestova::dj {

QCoro::Task<DjAnalysisResult> analyseFile(std::string decoder, std::string path, std::optional<DjCancel> cancel,
                                          DjDecodeLimits limits) {
    // The job's answer: the result pair, or a failure text, or neither when the worker ended
    // without answering.
    struct Job {
        std::shared_ptr<library::Gate> gate = std::make_shared<library::Gate>();
        std::optional<DjAnalysisResult> result;
        std::optional<std::string> failure;
    };
    auto job = std::make_shared<Job>();
    const std::shared_ptr<std::atomic<bool>> flag =
        cancel ? cancel->flag() : std::make_shared<std::atomic<bool>>(false);
    std::thread([job, flag, decoder = std::move(decoder), path = std::move(path), limits] {
        // Tells the caller on every way out, also when something below escapes the catch.
        struct Answer {
            std::shared_ptr<Job> job;
            ~Answer() {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [j = job] { j->gate->open(); }, Qt::QueuedConnection);
            }
        } answer{job};
        try {
            job->result.emplace(djDecode(decoder, path, [&flag] { return flag->load(); }, limits));
        } catch (const DjFormatError& e) {
            job->failure = e.what();
        } catch (...) {
            job->failure = "Fichier non décodable";
        }
    }).detach();
    library::Gate::Awaiter wait{job->gate};
    co_await wait;
    if (job->result) co_return std::move(*job->result);
    if (job->failure) throw DjFormatError(*job->failure);
    throw DjFormatError(flag->load() ? "Analyse annulée" : "Analyse interrompue");
}

}  // namespace kestova::dj
