// Where the tests run the picture decodes that the main window prepares
// ahead: at once on the test's own thread (the default of the test program,
// so that a test sees every picture the moment it is asked for, as a
// synchronous load would give it), or held until the test lets each go.
#pragma once

#include "ui/prepare/PicturePreparer.h"

#include <deque>
#include <functional>
#include <utility>

class InlineRunner : public PicturePreparer::Runner
{
public:
    void start(std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
};

// Holds every decode until release(): a decode not yet released is one
// still running on a worker.
class HeldRunner : public PicturePreparer::Runner
{
public:
    HeldRunner() { PicturePreparer::setRunnerForNew(this); }
    ~HeldRunner() override { PicturePreparer::setRunnerForNew(&defaultRunner()); }
    HeldRunner(const HeldRunner &) = delete;
    HeldRunner &operator=(const HeldRunner &) = delete;

    void start(std::function<void()> work, std::function<void()> done) override
    {
        m_held.emplace_back(std::move(work), std::move(done));
    }

    int held() const { return int(m_held.size()); }
    // Lets the oldest `count` decodes run and end, in the order asked.
    void release(int count = 1)
    {
        for (; count > 0 && !m_held.empty(); --count) {
            auto [work, done] = std::move(m_held.front());
            m_held.pop_front();
            work();
            done();
        }
    }
    void releaseAll() { release(int(m_held.size())); }

    static InlineRunner &defaultRunner()
    {
        static InlineRunner runner;
        return runner;
    }

private:
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_held;
};
