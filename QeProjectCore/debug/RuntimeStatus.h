#pragma once
// The run-time monitor: how the PLC run-time executes the project's tasks. The image description says which
// values each task offers; Start asks the target once where they live, and a polling task reads them every
// period and notifies the observer windows with message 0x401. Every access takes the communication lock
// for that call only; the values are single 8-, 16- or 32-bit fields read by the IDE without a lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "QeBase/WndTask.h"

class CCommManager;
class CImgFile;
class CPlcResource;
class CRuntimeStatus;

class CBackgroundRuntimeStatus : public CWndTask {
public:
    static constexpr unsigned kNotification = 0x401;
    static constexpr unsigned kDefaultPeriodMs = 1000;

    explicit CBackgroundRuntimeStatus(CRuntimeStatus* monitor, unsigned periodMs = kDefaultPeriodMs);
    ~CBackgroundRuntimeStatus() override;
    void RunTask() override;
    int Msg(const wchar_t* text, bool send) override;
    // Takes a window out so that no notification reaches it once this returns (a cycle's notification
    // that is under way is finished first).
    void RemoveObserver(qe::MessageTarget* window);

    std::atomic<bool> m_stop{false};

private:
    CRuntimeStatus* m_monitor;
    unsigned m_period;
    std::mutex m_notifying; // held while a cycle notifies its windows
};

class CRuntimeStatus {
public:
    struct Task {
        bool ready = false;
        bool hasPeriod = false, hasVPeriod = false;
        std::atomic<std::uint32_t> period{0xFFFFFFFF};
        bool hasTime = false;
        std::atomic<std::uint32_t> time{0xFFFFFFFF};
        bool hasCount = false;
        std::atomic<std::uint32_t> count{0xFFFFFFFF};
        bool hasRunning = false;
        std::atomic<bool> running{false};
        bool hasMaxTime = false;
        std::atomic<std::uint32_t> maxTime{0};
    };

    CRuntimeStatus(CPlcResource& resource, const CImgFile& image, CCommManager* comm);
    ~CRuntimeStatus();
    CRuntimeStatus(const CRuntimeStatus&) = delete;
    CRuntimeStatus& operator=(const CRuntimeStatus&) = delete;

    // Asks the target where the values live and starts polling; false (and inactive) without connection or
    // when the target refuses a question.
    bool Start();
    void Stop();
    bool IsStopped() const { return !m_active.load(); }
    bool IsActive() const { return m_active.load(); }
    // A newer image description: the tasks' offers are taken again, and an active monitor starts again.
    bool UpdateTargetImage(const CImgFile& image);
    void RegisterObserver(qe::MessageTarget* window);
    // The window hears nothing more once this returns (a window that goes away must call it).
    void UnregisterObserver(qe::MessageTarget* window);
    // The polling period of later starts (tests shorten it).
    void SetPollingPeriod(unsigned milliseconds) { m_pollPeriod = milliseconds; }
    bool SendCommandAndReadResponse(std::uint16_t command, std::uint32_t& answer);

    bool IsApplicationOk() const { return m_appOk.load(); }
    std::uint16_t GetApplicationErrorCode() const { return m_errorCode.load(); }
    bool GetMaxExecutionTimeSupport() const { return m_maxTimeSupport; }
    bool GetExecutionCountSupport() const { return m_countSupport; }
    bool IsTaskReady(std::uint16_t task, bool& ready) const;
    bool GetTaskExecutionPeriod(std::uint16_t task, std::uint32_t& period) const;
    bool GetTaskExecutionTime(std::uint16_t task, std::uint32_t& time) const;
    bool GetTaskExecutionCount(std::uint16_t task, std::uint32_t& count) const;
    bool IsTaskRunning(std::uint16_t task, bool& running) const;
    bool GetTaskMaxExecutionTime(std::uint16_t task, std::uint32_t& time) const;

    CPlcResource& GetResource() const { return m_resource; }
    CCommManager* GetComm() const { return m_comm; }

    // One reading of every polled value (the polling task's cycle).
    void Poll();

private:
    friend class CBackgroundRuntimeStatus;
    void UpdateTaskInformation(const CImgFile& image, std::uint16_t task);
    const Task* Find(std::uint16_t task) const;
    // A value of a known task that offers it.
    template <class Value, class Out>
    bool Offered(std::uint16_t task, bool Task::*offered, std::atomic<Value> Task::*value, Out& out) const;

    CPlcResource& m_resource;
    bool m_maxTimeSupport = false;
    bool m_countSupport = false;
    CCommManager* m_comm;
    std::atomic<bool> m_appOk{false};
    std::atomic<std::uint16_t> m_errorCode{0};
    std::uint32_t m_appOkAddress = 0, m_errorCodeAddress = 0;
    std::atomic<bool> m_active{false};
    std::map<std::uint16_t, std::unique_ptr<Task>> m_tasks;
    std::map<std::uint16_t, std::uint32_t> m_vperiodAddr, m_timeAddr, m_countAddr, m_runningAddr, m_maxTimeAddr;
    std::unique_ptr<CBackgroundRuntimeStatus> m_poller;
    std::vector<qe::MessageTarget*> m_observers;
    unsigned m_pollPeriod = CBackgroundRuntimeStatus::kDefaultPeriodMs;
};
