/* Preloaded into every process of the 32-bit Wine runtime (scripts/x86-wine.sh), which runs
 * under qemu-i386. It mends two things the emulation gets wrong for Wine:
 *  - qemu ignores MAP_FIXED_NOREPLACE, so Wine's reservation of the address space, which
 *    expects a clash to fail, walks it in tens of thousands of calls: mmap maps, and gives
 *    the range back and fails with EEXIST when it landed elsewhere than asked;
 *  - qemu leaves the trap number -1 in the context of SIGSEGV and SIGFPE, which Wine's
 *    fault handlers read to tell a page fault from a divide error: the handlers Wine
 *    installs are wrapped to fill it in from the signal's code.
 * Built without a C library (gcc -m32 -ffreestanding -nostdlib); the C library it meets at
 * run time gives errno, dlsym and the real sigaction. */

#define EXPORT __attribute__((visibility("default")))

enum {
    SYS_MUNMAP = 91,
    SYS_MMAP2 = 192,
    MAP_FIXED = 0x10,
    MAP_FIXED_NOREPLACE = 0x100000,
    EEXIST = 17,
    EINVAL = 22,
    PAGE_SHIFT = 12,
    SIGFPE = 8,
    SIGSEGV = 11,
    SA_SIGINFO = 4,
    SEGV_SI_KERNEL = 0x80,
    FPE_INTDIV = 1,
    FPE_INTOVF = 2,
    TRAP_DIVIDE = 0,
    TRAP_OVERFLOW = 4,
    TRAP_PROTECTION = 13,
    TRAP_PAGE_FAULT = 14,
    TRAP_X87 = 16,
    /* i386 ucontext_t: flags, link, a 12-byte stack_t, then the registers; the trap
     * number is register 12. */
    CONTEXT_REGISTERS = 20,
    REGISTER_TRAPNO = 12,
};

extern int *__errno_location(void);
extern void *dlsym(void *handle, const char *name);
#define RTLD_NEXT ((void *)-1)

static long syscall2(long number, long a1, long a2)
{
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a1), "c"(a2) : "memory");
    return result;
}

/* Six arguments: the sixth goes in ebp, which the compiler may not hand out, so both the
 * first and the sixth are read from memory inside the call. */
static long syscall6(long number, long a1, long a2, long a3, long a4, long a5, long a6)
{
    long first_and_sixth[2] = {a1, a6};
    long result;
    __asm__ volatile("push %%ebp\n\t"
                     "push %%ebx\n\t"
                     "mov 4(%%ebx), %%ebp\n\t"
                     "mov (%%ebx), %%ebx\n\t"
                     "int $0x80\n\t"
                     "pop %%ebx\n\t"
                     "pop %%ebp"
                     : "=a"(result)
                     : "a"(number), "b"(first_and_sixth), "c"(a2), "d"(a3), "S"(a4), "D"(a5)
                     : "memory");
    return result;
}

static void *failed(int error)
{
    *__errno_location() = error;
    return (void *)-1;
}

static int is_error(long result) { return (unsigned long)result > -4096UL; }

static void *map_pages(void *address, unsigned long length, int protection, int flags, int fd,
                       unsigned long long offset)
{
    if (offset & ((1u << PAGE_SHIFT) - 1)) return failed(EINVAL);
    int noreplace = (flags & MAP_FIXED_NOREPLACE) && !(flags & MAP_FIXED);
    flags &= ~MAP_FIXED_NOREPLACE;
    long result = syscall6(SYS_MMAP2, (long)address, (long)length, protection, flags, fd,
                           (long)(offset >> PAGE_SHIFT));
    if (is_error(result)) return failed((int)-result);
    if (noreplace && (void *)result != address) {
        syscall2(SYS_MUNMAP, result, (long)length);
        return failed(EEXIST);
    }
    return (void *)result;
}

EXPORT void *mmap(void *address, unsigned long length, int protection, int flags, int fd,
                  long offset)
{
    return map_pages(address, length, protection, flags, fd, (unsigned long)offset);
}

EXPORT void *mmap64(void *address, unsigned long length, int protection, int flags, int fd,
                    long long offset)
{
    if (offset < 0) return failed(EINVAL);
    return map_pages(address, length, protection, flags, fd, (unsigned long long)offset);
}

/* glibc's i386 struct sigaction. */
struct Action {
    void *handler;
    unsigned long mask[32];
    int flags;
    void *restorer;
};

struct SignalInfo {
    int number;
    int error;
    int code;
};

typedef void (*InfoHandler)(int, struct SignalInfo *, void *);
typedef int (*SigactionFunction)(int, const struct Action *, struct Action *);

static InfoHandler wineHandlers[SIGSEGV + 1];

static int trap_for(int signal, int code)
{
    if (signal == SIGSEGV) return code == SEGV_SI_KERNEL ? TRAP_PROTECTION : TRAP_PAGE_FAULT;
    if (code == FPE_INTDIV) return TRAP_DIVIDE;
    if (code == FPE_INTOVF) return TRAP_OVERFLOW;
    return TRAP_X87;
}

static void fill_in_trap(int signal, struct SignalInfo *info, void *context)
{
    int *registers = (int *)((char *)context + CONTEXT_REGISTERS);
    if (registers[REGISTER_TRAPNO] == -1) registers[REGISTER_TRAPNO] = trap_for(signal, info->code);
    wineHandlers[signal](signal, info, context);
}

static void copy_action(struct Action *to, const struct Action *from)
{
    volatile const unsigned long *source = (const unsigned long *)from;
    unsigned long *target = (unsigned long *)to;
    for (unsigned i = 0; i < sizeof *to / sizeof *target; i++) target[i] = source[i];
}

static int wraps(const struct Action *action)
{
    return action && (action->flags & SA_SIGINFO) && (unsigned long)action->handler > 1;
}

EXPORT int sigaction(int signal, const struct Action *action, struct Action *old)
{
    static SigactionFunction real;
    if (!real) real = (SigactionFunction)dlsym(RTLD_NEXT, "sigaction");
    if (signal != SIGSEGV && signal != SIGFPE) return real(signal, action, old);

    InfoHandler previous = wineHandlers[signal];
    struct Action wrapped;
    const struct Action *given = action;
    if (wraps(action)) {
        copy_action(&wrapped, action);
        wrapped.handler = (void *)fill_in_trap;
        given = &wrapped;
    }
    int result = real(signal, given, old);
    if (result != 0) return result;
    if (action) wineHandlers[signal] = wraps(action) ? (InfoHandler)action->handler : 0;
    if (old && old->handler == (void *)fill_in_trap) old->handler = (void *)previous;
    return result;
}
