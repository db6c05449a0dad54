// The loaded library on Linux: the object whose loaded segments hold the
// export, its name as the loader opened it, and the version note among its
// note segments, all from the loader's program headers.
#include <link.h>

#include <cstdint>
#include <cstring>

#include "tools/qorctl/library_identity.h"

namespace qorctl {
namespace {

constexpr char kNoteOwner[] = "hestalclient";
constexpr std::uint32_t kVersionNoteType = 1;

struct Search {
  ElfW(Addr) address;
  bool found;
  LibraryIdentity* identity;
  bool hasVersion;
};

std::size_t Padded(std::size_t size, std::size_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

// The version note in one note segment, padded as the segment is aligned.
bool ReadVersionNote(const char* notes, std::size_t size, std::size_t alignment,
                     std::string* version) {
  std::size_t at = 0;
  while (size - at >= 3 * sizeof(std::uint32_t)) {
    std::uint32_t header[3];
    std::memcpy(header, notes + at, sizeof(header));
    const std::size_t name = at + sizeof(header);
    const std::size_t descriptor = name + Padded(header[0], alignment);
    const std::size_t end = descriptor + Padded(header[1], alignment);
    if (descriptor > size || end > size) return false;
    if (header[2] == kVersionNoteType && header[0] == sizeof(kNoteOwner) &&
        std::memcmp(notes + name, kNoteOwner, sizeof(kNoteOwner)) == 0 && header[1] > 0) {
      // The descriptor is the version's text and its NUL.
      version->assign(notes + descriptor, strnlen(notes + descriptor, header[1]));
      return true;
    }
    at = end;
  }
  return false;
}

bool Holds(const dl_phdr_info* object, ElfW(Addr) address) {
  for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && address >= object->dlpi_addr + segment.p_vaddr &&
        address - (object->dlpi_addr + segment.p_vaddr) < segment.p_memsz) {
      return true;
    }
  }
  return false;
}

int Visit(dl_phdr_info* object, std::size_t /*size*/, void* data) {
  Search* search = static_cast<Search*>(data);
  if (!Holds(object, search->address)) return 0;
  search->found = true;
  search->identity->path = object->dlpi_name;
  for (ElfW(Half) i = 0; i < object->dlpi_phnum && !search->hasVersion; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    search->hasVersion = ReadVersionNote(
        reinterpret_cast<const char*>(object->dlpi_addr + segment.p_vaddr), segment.p_memsz,
        segment.p_align > 4 ? segment.p_align : 4, &search->identity->version);
  }
  return 1;
}

}  // namespace

bool IdentifyLibrary(const void* exportAddress, LibraryIdentity* identity, std::string* error) {
  Search search = {reinterpret_cast<ElfW(Addr)>(exportAddress), false, identity, false};
  dl_iterate_phdr(Visit, &search);
  if (!search.found) {
    *error = "no loaded object holds the library's exports";
    return false;
  }
  if (!search.hasVersion) {
    *error = "the library " + identity->path +
             " carries no version note: it is not the client library, or an old one";
    return false;
  }
  return true;
}

}  // namespace qorctl
