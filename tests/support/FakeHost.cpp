#include "FakeHost.h"

#include <cstring>

#include "zelmik/Protocol.h"
#include "zelmik/internal/WindowTable.h"

namespace testing_support {
namespace {

// Wakes a HostThread's loop to run what Run handed it.
constexpr UINT kRunWork = WM_APP + 1;

// Fake hosts live on several threads at once; the table serves them all.
constinit zelmik::internal::WindowTable<FakeHost> fakeHosts;

// The numbers that a host window takes as requests: the protocol's, and the
// stray ones around them that tests send to see them refused.
bool IsRequestNumber(UINT uMsg) { return uMsg >= 1800 && uMsg < 2100; }

}  // namespace

std::string Request::Name() const { return IsRecord() ? zelmik::RecordLabel(code) : zelmik::MessageLabel(message); }

FakeHost::FakeHost(const char* className, const char* title) : className_(className) {
  WNDCLASSA wc{};
  // Bound at its own WM_NCCREATE, unbound by its destructor: no message
  // from outside binds or unbinds it.
  wc.lpfnWndProc = &zelmik::internal::WindowProcedure<FakeHost, fakeHosts, &FakeHost::OnWindowMessage>;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className_.c_str();
  RegisterClassA(&wc);  // fails harmlessly when another FakeHost registered it
  hWnd_ = fakeHosts.Create(this, [&] {
    return CreateWindowExA(0, className_.c_str(), title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  });
}

FakeHost::~FakeHost() {
  if (hWnd_) DestroyWindow(hWnd_);
  fakeHosts.Unbind(this);
}

void FakeHost::SetAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<Request> FakeHost::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeHost::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

LRESULT FakeHost::WriteReply(const std::string& blockName, const std::string& ansiText) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, blockName.c_str());
  if (!mapping) return 0;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view) {
    std::memcpy(view, ansiText.data(), ansiText.size());
    static_cast<char*>(view)[ansiText.size()] = '\0';
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return static_cast<LRESULT>(ansiText.size() + 1);
}

bool FakeHost::WriteBlock(const std::string& blockName, const std::vector<std::uint8_t>& bytes) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, blockName.c_str());
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view) {
    if (!bytes.empty()) std::memcpy(view, bytes.data(), bytes.size());
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return view != nullptr;
}

bool FakeHost::BlockExists(const std::string& blockName) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, blockName.c_str());
  if (!mapping) return false;
  CloseHandle(mapping);
  return true;
}

LRESULT FakeHost::OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_COPYDATA || IsRequestNumber(uMsg)) return OnRequest(uMsg, wParam, lParam);
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT FakeHost::OnRequest(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Request request{uMsg, wParam, lParam, 0, {}};
  if (uMsg == WM_COPYDATA && lParam) {
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    request.code = record->dwData;
    const auto* bytes = static_cast<const std::uint8_t*>(record->lpData);
    if (bytes) request.payload.assign(bytes, bytes + record->cbData);
  }
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    answer = answer_;
  }
  if (answer) return answer(request);
  if (request.IsRecord() && request.code == zelmik::CD_CONNECT) return pluginNumber_;
  return 0;
}

HostThread::HostThread(const char* className, const char* title) {
  std::unique_lock lock(mutex_);
  thread_ = std::thread([this, className, title] { Loop(className, title); });
  ready_.wait(lock, [this] { return host_ != nullptr; });
}

HostThread::~HostThread() {
  PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

void HostThread::Loop(const char* className, const char* title) {
  FakeHost host(className, title);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make the thread's queue
  {
    std::lock_guard lock(mutex_);
    threadId_ = GetCurrentThreadId();
    host_ = &host;
  }
  ready_.notify_all();
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // The message only wakes the loop; what to run is in this object, which
    // no other program can write.
    if (msg.message == kRunWork && msg.hwnd == nullptr) {
      RunHanded();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void HostThread::RunHanded() {
  for (;;) {
    Handed handed;
    {
      std::lock_guard lock(mutex_);
      if (handed_.empty()) return;
      handed = handed_.front();
      handed_.pop_front();
    }
    (*handed.work)();
    handed.done->store(true);
  }
}

void HostThread::Run(std::function<void()> work) {
  std::atomic<bool> done{false};
  {
    std::lock_guard lock(mutex_);
    handed_.push_back({&work, &done});
  }
  PostThreadMessageA(threadId_, kRunWork, 0, 0);
  // Keep this thread's messages flowing: the work usually sends to a window
  // of this thread and waits for it.
  while (!done.load()) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

LRESULT SendRecord(HWND target, HWND sender, ULONG_PTR code, const std::vector<std::uint8_t>& payload) {
  COPYDATASTRUCT record{};
  record.dwData = code;
  record.cbData = static_cast<DWORD>(payload.size());
  record.lpData = payload.empty() ? nullptr : const_cast<std::uint8_t*>(payload.data());
  return SendMessageA(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&record));
}

}  // namespace testing_support
