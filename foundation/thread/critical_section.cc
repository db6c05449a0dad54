/*
 * Keeps a Win32 critical section inside storage_, built by the constructor and deleted by the
 * destructor, with each operation forwarded to it.
 */
#include "foundation/thread/critical_section.h"

#include "platform/win32.h"

namespace rzfoundation {
namespace thread {

namespace {

CRITICAL_SECTION* SectionIn(unsigned char* storage) {
  return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

}  // namespace

CriticalSection::CriticalSection() : storage_() {
  // A section larger than 64 bytes would be initialised past the end of storage_.
  static_assert(sizeof(CRITICAL_SECTION) <= kSize, "critical section storage");
  static_assert(alignof(CRITICAL_SECTION) <= alignof(std::max_align_t), "critical section storage");
  ::InitializeCriticalSection(SectionIn(storage_));
}

CriticalSection::~CriticalSection() { ::DeleteCriticalSection(SectionIn(storage_)); }

void CriticalSection::Enter() { ::EnterCriticalSection(SectionIn(storage_)); }

void CriticalSection::Leave() { ::LeaveCriticalSection(SectionIn(storage_)); }

// Builds a new, unowned section over the old one, without deleting it first.
void CriticalSection::FreeInForkedChild() { ::InitializeCriticalSection(SectionIn(storage_)); }

}  // namespace thread
}  // namespace rzfoundation
