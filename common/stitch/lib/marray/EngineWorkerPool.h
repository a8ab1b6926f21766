#pragma once
// The threads the engine's parallel loops lend work to. Starting threads for every
// loop cost more than the work of the many small loops a scan goes through (a
// level's blur, a band's gradients); these are started once and wait between loops.

#include <functional>

namespace engine_workers {

// One piece of work offered to up to `helpers` workers, each of which calls work()
// once; the caller works meanwhile and then calls Withdraw.
class COffer {
public:
    COffer(int helpers, const std::function<void()>& work);
    // Takes the offer back from workers that have not started it and waits for those
    // that have. Also on the way out of an exception.
    ~COffer();
    COffer(const COffer&) = delete;
    COffer& operator=(const COffer&) = delete;

    void Withdraw();

private:
    friend class CWorkerPool;
    const std::function<void()>& m_work;
    int m_wanted;
    int m_taken = 0;
    int m_running = 0;
    bool m_withdrawn = false;
};

}  // namespace engine_workers
