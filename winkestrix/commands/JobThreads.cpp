/*
 * Runs each job on a thread of its own. StartJobThread lets go of what a previous run left, then
 * gives the new thread a zeroed block holding the step callback and the job. When no thread
 * starts, it sends the job's answer itself. FinishJobThread waits for the thread and frees its
 * handle and block, and ShowLastErrorBox reports a failed system call.
 */
#include "JobThreads.h"

#include "JobRoutines.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace winkestrix {

void StartJobThread(JobStepCallback stepCallback, CommandJob* job)
{
    // A job can be started again; the handle of its earlier thread is let go here without waiting
    // for that thread.
    if (job->m_threadHandle != nullptr) {
        CloseHandle(job->m_threadHandle);
        job->m_threadHandle = nullptr;
    }
    if (job->m_threadBlock != nullptr) {
        HeapFree(GetProcessHeap(), 0, job->m_threadBlock);
        job->m_threadBlock = nullptr;
        job->m_threadId = 0;
    }
    // Zeroed, so any field the routine does not set reads as null or zero.
    auto* block = static_cast<ThreadStartBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadStartBlock)));
    if (block == nullptr)
        ExitProcess(2);
    block->stepCallback = stepCallback;
    block->job = job;
    job->m_threadBlock = block;
    // The block stays on the job even when no thread starts, and the next start or FinishJobThread
    // frees it.
    job->m_threadHandle = CreateThread(nullptr, 0, RunJob, block, 0, &job->m_threadId);
    if (job->m_threadHandle == nullptr) {
        // No thread to spare (a limit on processes): the person is told, the page gets
        // the job's failure answer here, and the program goes on.
        ShowLastErrorBox("CreateThread");
        AnswerUnstartedJob(*job, stepCallback);
    }
}

void FinishJobThread(CommandJob* job)
{
    if (job->m_threadHandle != nullptr) {
        WaitForSingleObject(job->m_threadHandle, INFINITE);
        CloseHandle(job->m_threadHandle);
        job->m_threadHandle = nullptr;
    }
    if (job->m_threadBlock != nullptr) {
        HeapFree(GetProcessHeap(), 0, job->m_threadBlock);
        job->m_threadBlock = nullptr;
    }
}

void ShowLastErrorBox(const char* functionName)
{
    // Read first, before a later call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    LPWSTR systemText = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&systemText), 0, nullptr);
    const std::wstring text = Utf8ToWide(functionName) + L" failed with error " +
                              std::to_wstring(static_cast<int>(code)) + L": " + (systemText ? systemText : L"");
    LocalFree(systemText);
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK);
}

}  // namespace winkestrix
