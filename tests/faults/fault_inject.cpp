// SPDX-License-Identifier: MIT
// LD_PRELOAD library that counts the programs' system calls on their own files and the console,
// and makes the N-th call of one kind fail (or write short). Driven by the environment:
//   FAULTS_STATE     file holding a faults::shared_state (created zeroed by the harness)
//   FAULTS_PROGRAMS  colon list of executable names to act in (default wave_frames:curve_samples)
//   FAULTS_FILES     colon list of file names to watch (default 30.dat:30.plt:06.dat:06.exp)
//   FAULTS_CONSOLE   0 to leave descriptor 1 alone (default: watched as the console)
//   FAULTS_KIND      open|write|lseek|ftruncate|close|new: the kind to fail; unset: count only
//   FAULTS_NTH       which call of that kind fails, counting from 1
//   FAULTS_ERROR     ENOSPC|EIO|EACCES|EINTR|ENOMEM|short
//   FAULTS_PERSIST   1: the N-th call and every later one of the kind fail
// Shells and the renderer that the programs start never see the library: it drops itself from
// the environment once it knows it runs inside a target.
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "fault_state.hpp"

namespace {

using faults::call_kind;

// Size of the tag table. Descriptors at or above it can't be tagged, so calls on them pass through
// uncounted.
constexpr int max_watched_fd = 4096;
constexpr int max_names = 8;
// Must stay above max_names, so that it can't equal a file's tag, and must fit in an unsigned
// char.
constexpr int console_tag = 100;
// Real errno values are positive, so -1 can't be mistaken for one.
constexpr int short_write_error = -1;

// Filled once by start_up. Until active is set the hooks only forward, which covers calls that
// arrive before the constructor has run and programs that are not targets.
struct settings {
    bool active = false;
    call_kind kind = faults::kind_count;
    // Calls are numbered from 1, so 0 matches none of them unless persist is set.
    unsigned long long nth = 0;
    int error = 0;  // errno to give, or short_write_error
    bool persist = false;
    int name_count = 0;
    // Each name has room for 31 characters and the terminator; the position of a name here decides
    // its tag.
    char names[max_names][32] = {};
};

settings config;
// Stays null outside a target, so it may be used only after config.active has been found true,
// directly or through an index from name_index.
faults::shared_state* state = nullptr;
faults::shared_state local_state;  // when no state file is given
// 0: not watched; 1 + index into config.names; console_tag: the console.
unsigned char watched[max_watched_fd];

// RTLD_NEXT finds the definition that follows this library in the search order; a plain lookup
// could find the hook itself and recurse. The hooks keep the result in a local static, so the
// search is made once for each.
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Only the last part of the path is compared, so out/30.dat matches 30.dat. The result is -1 while
// inactive, which keeps the open hooks from touching state too early.
int name_index(const char* path) {
    if (!config.active || path == nullptr) return -1;
    const char* base = base_name(path);
    for (int i = 0; i < config.name_count; ++i) {
        if (std::strcmp(base, config.names[i]) == 0) return i;
    }
    return -1;
}

// A descriptor outside the table reads as 0, the same as one that is not watched.
int tag_of(int fd) { return fd >= 0 && fd < max_watched_fd ? watched[fd] : 0; }
void set_tag(int fd, int tag) {
    if (fd >= 0 && fd < max_watched_fd) watched[fd] = static_cast<unsigned char>(tag);
}

// Tags start at 1, so tag 1 is names[0]. Tag 0, which fail_storage passes, ends up as "storage".
const char* target_name(int tag) {
    if (tag == console_tag) return "console";
    if (tag >= 1 && tag <= config.name_count) return config.names[tag - 1];
    return "storage";
}

// Counts a call of kind on a watched target and says whether it is the one to fail.
bool should_fail(call_kind kind) {
    if (!config.active) return false;
    // The count goes up on every visit, whatever the kind to fail, so a hook must ask exactly once
    // per call. With nth = 3 the third call fails, and with persist the fourth and later ones too.
    const unsigned long long number = ++state->calls[kind];
    if (kind != config.kind) return false;
    return config.persist ? number >= config.nth : number == config.nth;
}

void note_injected(call_kind kind, int fd, int tag) {
    // Only the first injection is described; later ones just raise the count. The copy leaves the
    // last byte alone, so the name stays terminated in a state that began zeroed.
    if (state->injected++ == 0) {
        state->first_kind = kind;
        state->first_fd = fd;
        std::strncpy(state->first_target, target_name(tag), sizeof state->first_target - 1);
    }
}

// Counts calls on a watched file that sits on descriptor 0, 1 or 2, as can happen when a standard
// stream was closed at the start. The console is left out because it belongs there.
void note_low_descriptor(int fd, int tag) {
    if (fd >= 0 && fd <= 2 && tag != 0 && tag != console_tag) ++state->low_descriptor_file_calls;
}

// A missing or unknown name gives EIO. "short" has an effect on writes alone; the open, seek,
// truncate and close hooks count the call and let it through.
int parse_error(const char* text) {
    if (text == nullptr) return EIO;
    if (std::strcmp(text, "ENOSPC") == 0) return ENOSPC;
    if (std::strcmp(text, "EIO") == 0) return EIO;
    if (std::strcmp(text, "EACCES") == 0) return EACCES;
    if (std::strcmp(text, "EINTR") == 0) return EINTR;
    if (std::strcmp(text, "ENOMEM") == 0) return ENOMEM;
    if (std::strcmp(text, "short") == 0) return short_write_error;
    return EIO;
}

// An absent or unknown word gives kind_count, which no hook passes to should_fail, so calls are
// counted and none fails.
call_kind parse_kind(const char* text) {
    if (text != nullptr) {
        for (int k = 0; k < faults::kind_count; ++k) {
            if (std::strcmp(text, faults::kind_names[k]) == 0) return static_cast<call_kind>(k);
        }
    }
    return faults::kind_count;
}

// Whole items are compared, length first, so "wave" does not match the item "wave_frames".
bool listed(const char* list, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* p = list; *p != '\0';) {
        const char* end = std::strchr(p, ':');
        const std::size_t item = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (item == length && std::strncmp(p, name, length) == 0) return true;
        if (end == nullptr) break;
        p = end + 1;
    }
    return false;
}

void read_names(const char* list) {
    // Reading stops once max_names names are stored; empty items, as in "a::b", take no place.
    for (const char* p = list; *p != '\0' && config.name_count < max_names;) {
        const char* end = std::strchr(p, ':');
        std::size_t item = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        // Longer names are cut to leave room for the terminator, and a cut name no longer equals
        // the file's full name.
        if (item > 31) item = 31;
        if (item > 0) {
            std::memcpy(config.names[config.name_count], p, item);
            config.names[config.name_count][item] = '\0';
            ++config.name_count;
        }
        if (end == nullptr) break;
        p = end + 1;
    }
}

// The mapping is shared, so the counts reach the state file even if the process is killed. Without
// a usable file they go to local_state, and the hooks work the same way.
faults::shared_state* map_state(const char* path) {
    if (path == nullptr) return &local_state;
    // Straight to the kernel: this open is the library's own, never a counted one.
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_RDWR | O_CLOEXEC));
    if (fd < 0) return &local_state;
    void* memory = mmap(nullptr, sizeof(faults::shared_state), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor, and closing it gives the number back before the program
    // opens its own files.
    syscall(SYS_close, fd);
    if (memory == MAP_FAILED) return &local_state;
    return static_cast<faults::shared_state*>(memory);
}

// Runs when the library is loaded, before main. The order matters: state and names must be ready
// before active lets the hooks use them.
__attribute__((constructor)) void start_up() {
    char exe[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return;
    exe[length] = '\0';
    const char* programs = std::getenv("FAULTS_PROGRAMS");
    // Leaving here keeps config.active false, so in any other program every hook simply forwards.
    if (!listed(programs != nullptr ? programs : "wave_frames:curve_samples", base_name(exe))) return;

    state = map_state(std::getenv("FAULTS_STATE"));
    state->magic = faults::state_magic;
    state->active = 1;
    const char* files = std::getenv("FAULTS_FILES");
    read_names(files != nullptr ? files : "30.dat:30.plt:06.dat:06.exp");
    config.kind = parse_kind(std::getenv("FAULTS_KIND"));
    const char* nth = std::getenv("FAULTS_NTH");
    config.nth = nth != nullptr ? std::strtoull(nth, nullptr, 10) : 0;
    config.error = parse_error(std::getenv("FAULTS_ERROR"));
    const char* persist = std::getenv("FAULTS_PERSIST");
    config.persist = persist != nullptr && std::strcmp(persist, "1") == 0;
    const char* console = std::getenv("FAULTS_CONSOLE");
    // Descriptor 1 is tagged only if it is open. If the program starts without it, the first file
    // opened may get that number and must not pass for the console.
    if ((console == nullptr || std::strcmp(console, "0") != 0) && fcntl(1, F_GETFD) >= 0) {
        set_tag(1, console_tag);
    }
    unsetenv("LD_PRELOAD");
    // Set last, so that nothing done during set-up is counted or made to fail.
    config.active = true;
}

// Opens: the fault comes before the system sees the call, as a refusal would.
int after_open(int fd, int index) {
    // A refused open returns a negative number and an unlisted name has index -1; neither changes
    // a tag.
    if (fd >= 0 && index >= 0) {
        set_tag(fd, 1 + index);
        if (fd <= 2) ++state->low_descriptor_opens;
    }
    return fd;
}

bool fail_open(int index) {
    // Files that are not listed leave before should_fail and so do not use up a number in the
    // count.
    if (index < 0) return false;
    if (!should_fail(faults::kind_open)) return false;
    if (config.error == short_write_error) return false;
    // No descriptor exists yet, hence -1; the name is found through the tag the file would have
    // received.
    note_injected(faults::kind_open, -1, 1 + index);
    errno = config.error;
    return true;
}

mode_t mode_argument(int flags, va_list ap) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);

// The name is matched and the fault decided before anything is forwarded, so a refused open
// neither creates nor truncates the file. The mode is always handed on; the system ignores it when
// nothing is created.
int open_with(const char* symbol, const char* path, int flags, mode_t mode) {
    const int index = name_index(path);
    if (fail_open(index)) return -1;
    static open_fn next_open = real<open_fn>("open");
    static open_fn next_open64 = real<open_fn>("open64");
    const open_fn next = std::strcmp(symbol, "open64") == 0 ? next_open64 : next_open;
    return after_open(next(path, flags, mode), index);
}

// dir plays no part in the matching, since names are compared without their folder.
int openat_with(const char* symbol, int dir, const char* path, int flags, mode_t mode) {
    const int index = name_index(path);
    if (fail_open(index)) return -1;
    static openat_fn next_openat = real<openat_fn>("openat");
    static openat_fn next_openat64 = real<openat_fn>("openat64");
    const openat_fn next = std::strcmp(symbol, "openat64") == 0 ? next_openat64 : next_openat;
    return after_open(next(dir, path, flags, mode), index);
}

// Writes: a failed write leaves the file as it was; a short one writes the first half.
template <typename Forward>
ssize_t watched_write(int fd, std::size_t size, Forward forward) {
    // forward takes the number of bytes to write, which lets one routine serve write, pwrite and
    // writev and shorten any of them.
    const int tag = tag_of(fd);
    if (tag == 0 || !config.active) return forward(size);
    note_low_descriptor(fd, tag);
    if (!should_fail(faults::kind_write)) return forward(size);
    if (config.error == short_write_error) {
        // Fewer than two bytes can't be halved into a non-empty write, so they go out whole. The
        // call has been counted, but no injection is noted.
        if (size < 2) return forward(size);
        note_injected(faults::kind_write, fd, tag);
        // The caller gets the system's own result: of 33 bytes asked for, at most 16 are reported
        // as written.
        return forward(size / 2);
    }
    note_injected(faults::kind_write, fd, tag);
    errno = config.error;
    return -1;
}

// For calls with no size to cut. The result type is that of the real call, so -1 suits both int
// and the wider offsets.
template <typename Forward>
auto watched_plain(call_kind kind, int fd, Forward forward) -> decltype(forward()) {
    const int tag = tag_of(fd);
    if (tag == 0 || !config.active) return forward();
    note_low_descriptor(fd, tag);
    // should_fail has to come first in this test, or calls would go uncounted when the error is
    // "short".
    if (!should_fail(kind) || config.error == short_write_error) return forward();
    note_injected(kind, fd, tag);
    errno = config.error;
    return -1;
}

// Tag 0 is copied as well: duplicating an unwatched descriptor over a watched one must end the
// watching. A failed duplication gives a negative target and changes nothing.
void copy_tag(int from, int to) {
    if (to >= 0 && to != from) set_tag(to, tag_of(from));
}

// Nothing in here may allocate, as it runs inside operator new. The error is ENOMEM whatever
// FAULTS_ERROR says.
bool fail_storage() {
    if (!config.active) return false;
    if (!should_fail(faults::kind_new)) return false;
    note_injected(faults::kind_new, -1, 0);
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" {

// Being preloaded, this definition is found ahead of the C library's. The variable argument is
// taken out here because it can't be forwarded as such.
int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return open_with("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return open_with("open64", path, flags, mode);
}

// Checked builds of glibc programs call these entry points for an open without a mode, so they
// need hooks too.
int __open_2(const char* path, int flags) { return open_with("open", path, flags, 0); }
int __open64_2(const char* path, int flags) { return open_with("open64", path, flags, 0); }

int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return openat_with("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return openat_with("openat64", dir, path, flags, mode);
}

int __openat_2(int dir, const char* path, int flags) { return openat_with("openat", dir, path, flags, 0); }
int __openat64_2(int dir, const char* path, int flags) { return openat_with("openat64", dir, path, flags, 0); }

// creat is by definition an open with these three flags, so it shares the count of opens.
int creat(const char* path, mode_t mode) { return open_with("open", path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return open_with("open64", path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

ssize_t write(int fd, const void* data, size_t size) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    // The data pointer is unchanged when n is smaller, so a short write delivers the first bytes.
    return watched_write(fd, size, [&](std::size_t n) { return next(fd, data, n); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    // The offset stays as given, so a shortened write still starts at the place asked for.
    return watched_write(fd, size, [&](std::size_t n) { return next(fd, data, n, offset); });
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return watched_write(fd, size, [&](std::size_t n) { return next(fd, data, n, offset); });
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    static auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    // The sum of the pieces is the size that gets halved.
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += pieces[i].iov_len;
    return watched_write(fd, total, [&](std::size_t n) -> ssize_t {
        // A full count means no cut was asked for, so the caller's own array goes through
        // untouched.
        if (n == total) return next(fd, pieces, count);
        // A short writev: the first n bytes of the pieces.
        struct iovec cut[16];
        int used = 0;
        for (int i = 0; i < count && used < 16 && n > 0; ++i) {
            // Pieces are copied until n is used up. With pieces of 10 and 20 bytes, n is 15 and
            // the copy holds 10 and 5. The caller's array is not altered, and beyond 16 pieces the
            // write merely ends earlier.
            cut[used] = pieces[i];
            if (cut[used].iov_len > n) cut[used].iov_len = n;
            n -= cut[used].iov_len;
            ++used;
        }
        return next(fd, cut, used);
    });
}

off_t lseek(int fd, off_t offset, int whence) {
    static auto next = real<off_t (*)(int, off_t, int)>("lseek");
    // Both widths of the call count as the same kind, so FAULTS_NTH numbers them in one sequence.
    return watched_plain(faults::kind_lseek, fd, [&] { return next(fd, offset, whence); });
}

off64_t lseek64(int fd, off64_t offset, int whence) {
    static auto next = real<off64_t (*)(int, off64_t, int)>("lseek64");
    return watched_plain(faults::kind_lseek, fd, [&] { return next(fd, offset, whence); });
}

int ftruncate(int fd, off_t length) {
    static auto next = real<int (*)(int, off_t)>("ftruncate");
    return watched_plain(faults::kind_ftruncate, fd, [&] { return next(fd, length); });
}

int ftruncate64(int fd, off64_t length) {
    static auto next = real<int (*)(int, off64_t)>("ftruncate64");
    return watched_plain(faults::kind_ftruncate, fd, [&] { return next(fd, length); });
}

// A failing close still releases the descriptor, as Linux does.
int close(int fd) {
    static auto next = real<int (*)(int)>("close");
    // The tag is read and cleared before the real close frees the number, so whoever gets that
    // number next does not inherit it.
    const int tag = tag_of(fd);
    if (tag == 0 || !config.active) return next(fd);
    set_tag(fd, 0);
    const bool fail = should_fail(faults::kind_close) && config.error != short_write_error;
    const int result = next(fd);
    if (!fail) return result;
    note_injected(faults::kind_close, fd, tag);
    // Set after the real close, which might otherwise overwrite errno.
    errno = config.error;
    return -1;
}

// A copy is watched like its source, so writing through it still counts and can fail.
int dup(int fd) {
    static auto next = real<int (*)(int)>("dup");
    const int copy = next(fd);
    copy_tag(fd, copy);
    return copy;
}

// The system closes the old target without passing through the close hook, so its tag is replaced
// here and no close is counted.
int dup2(int fd, int to) {
    static auto next = real<int (*)(int, int)>("dup2");
    const int copy = next(fd, to);
    copy_tag(fd, copy);
    return copy;
}

int dup3(int fd, int to, int flags) {
    static auto next = real<int (*)(int, int, int)>("dup3");
    const int copy = next(fd, to, flags);
    copy_tag(fd, copy);
    return copy;
}

// The argument is passed on as a pointer-sized word, whatever its type.
static int fcntl_with(const char* symbol, int fd, int command, void* argument) {
    using fcntl_fn = int (*)(int, int, ...);
    static fcntl_fn next_fcntl = real<fcntl_fn>("fcntl");
    static fcntl_fn next_fcntl64 = real<fcntl_fn>("fcntl64");
    // Not every C library has a separate fcntl64, so a failed lookup falls back to fcntl.
    const fcntl_fn next = std::strcmp(symbol, "fcntl64") == 0 && next_fcntl64 != nullptr ? next_fcntl64 : next_fcntl;
    const int result = next(fd, command, argument);
    // Only these two commands return a new descriptor; the result of any other is not one and must
    // not be tagged.
    if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) copy_tag(fd, result);
    return result;
}

int fcntl(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    void* argument = va_arg(ap, void*);
    va_end(ap);
    return fcntl_with("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list ap;
    va_start(ap, command);
    void* argument = va_arg(ap, void*);
    va_end(ap);
    return fcntl_with("fcntl64", fd, command, argument);
}

}  // extern "C"

// Storage: the program's operator new, in every form, fails as exhausted storage does.
namespace {
// dlsym returns a plain object pointer, so the cast needs a function pointer of the same size.
template <typename F>
F real_new(const char* name) {
    static_assert(sizeof(F) == sizeof(void*));
    return real<F>(name);
}
}  // namespace

void* operator new(std::size_t size) {
    // dlsym knows operators only by their mangled names, and each name must agree with the
    // signature it is cast to. The memory comes from the next operator new in line, so the usual
    // operator delete can release it.
    static auto next = real_new<void* (*)(std::size_t)>("_Znwm");
    if (fail_storage()) throw std::bad_alloc();
    return next(size);
}

void* operator new[](std::size_t size) {
    static auto next = real_new<void* (*)(std::size_t)>("_Znam");
    // The same exception that real exhaustion raises, so the program's own handling of it is what
    // runs.
    if (fail_storage()) throw std::bad_alloc();
    return next(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    static auto next = real_new<void* (*)(std::size_t, const std::nothrow_t&)>("_ZnwmRKSt9nothrow_t");
    // This form reports failure by a null pointer; an exception leaving a noexcept function would
    // end the program.
    if (fail_storage()) return nullptr;
    return next(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    static auto next = real_new<void* (*)(std::size_t, const std::nothrow_t&)>("_ZnamRKSt9nothrow_t");
    if (fail_storage()) return nullptr;
    return next(size, tag);
}

// The aligned forms share the kind and the count of the others, and the alignment is passed on
// unchanged.
void* operator new(std::size_t size, std::align_val_t alignment) {
    static auto next = real_new<void* (*)(std::size_t, std::align_val_t)>("_ZnwmSt11align_val_t");
    if (fail_storage()) throw std::bad_alloc();
    return next(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    static auto next = real_new<void* (*)(std::size_t, std::align_val_t)>("_ZnamSt11align_val_t");
    if (fail_storage()) throw std::bad_alloc();
    return next(size, alignment);
}
