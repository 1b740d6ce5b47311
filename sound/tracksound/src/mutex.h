// SPDX-License-Identifier: MIT
// The library's locks, as capabilities Clang's analysis checks (thread_annotations.h).
#pragma once

#include "thread_annotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tracksound {

class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

  // Waits on `cv`, the lock let go meanwhile and held again on return.
  void wait(std::condition_variable &cv) REQUIRES(this) {
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    cv.wait(lock);
    lock.release();
  }
  // As wait(), at most until `deadline`: false once it has passed.
  template <typename Clock, typename Duration>
  bool waitUntil(std::condition_variable &cv, const std::chrono::time_point<Clock, Duration> &deadline) REQUIRES(this) {
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    const bool woken = cv.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return woken;
  }

 private:
  std::mutex mutex_;
};

// Holds `mutex` for its scope; may let it go and take it again in between.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex &mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() {
    if (held_) {
      mutex_.unlock();
    }
  }
  MutexLock(const MutexLock &) = delete;
  MutexLock &operator=(const MutexLock &) = delete;

  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    mutex_.unlock();
    held_ = false;
  }

 private:
  Mutex &mutex_;
  bool held_ = true;
};

}  // namespace tracksound
