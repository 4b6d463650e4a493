// host/host.h: process entry services: the argument text, whole-file reading,
// the one buffered standard output and the fatal exit.
#pragma once

#include <cstddef>
#include <cstdint>

struct stat;

// Bytes that LoadWholeFile allocates behind the file's data, all zero.
// Four reads land there: the loader reads the 60-byte header before it
// has compared it with the file's size (a shorter file shows zeros and is
// refused); the string region ends one byte behind the file, so the file's
// last text ends at the first zero byte; and a three-word operand may
// begin at one of the last two words of a store that ends the file
// (compilers copy one-word values with the vector store), so its two
// spare words lie behind it; the engine saves a called function's frame
// of up to 64 words by one fixed copy of its frame class, up to 256 bytes
// from the frame's first word. Together that is at most 256 bytes. The
// slack is a fixed, generous 128 KiB so that no such read has to be counted
// again when one is added, and so that calloc takes every buffer from fresh
// pages of the system, which are zero already: no clearing at start-up. The
// price is that a sanitizer cannot tell a stray read of these zeros from a
// correct one.
constexpr uint32_t LOAD_SLACK_BYTES = 131072;

constexpr int ARGUMENT_TEXT_SIZE = 1024;
extern char argument_text[ARGUMENT_TEXT_SIZE];  // joined free arguments, one blank behind each
extern uint32_t loaded_file_size;               // bytes read by the last successful LoadWholeFile

// Called by FatalError with its message (cut at HOST_FATAL_MESSAGE_SIZE - 1
// bytes) after the Error: line, before the process ends; the engine sets it
// for the tools' hooks (null in progsvm).
constexpr int HOST_FATAL_MESSAGE_SIZE = 1024;
extern void (*host_fatal_hook)(const char* message);

// Called as an error report begins, before anything of it is printed: by
// FatalError, by the run-time error report and by the error builtins'
// report, so one error may call it more than once; the first call marks
// where the report begins. A tool that keeps what a run printed apart from
// its error report sets it (progstool test); null in progsvm.
extern void (*host_report_hook)();

// Prints "Error:" and the formatted message, then ends the process with status 1.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads the file at [path] into a new heap buffer of size + LOAD_SLACK_BYTES
// bytes (all zero behind the data); null when it cannot be read, is not a
// regular file, is empty or holds more than 2 GB less LOAD_SLACK_BYTES.
// The open never waits (a FIFO is refused) and nothing is read before the
// size is known.
uint8_t* LoadWholeFile(const char* path);

// Opens [path] for reading without waiting (a FIFO without a writer is not
// waited for) and fills [st]; -1 with errno when either fails. A regular
// file's descriptor reads blocking again, unless its size is 0: a kernel
// file (procfs) that stat gives size 0 may have reads that wait, so that
// one keeps reading without waiting (see HOST_IsKernelFile). For
// anything else the caller decides from [st] and closes it.
int HOST_OpenWithoutWaiting(const char* path, struct stat* st);

// True when [fd] lies on a file system whose files the kernel makes as they
// are read (procfs, sysfs, debugfs, tracefs, securityfs, cgroup, pstore,
// bpf, selinuxfs, smackfs, efivarfs): a regular file there whose size stat
// gives as 0 may hold bytes, and its reads may wait or consume them
// (/proc/kmsg). Every reader of named files refuses a file of size 0 there,
// as the loader refuses a size of 0, and reads an empty file elsewhere as
// empty. Nothing is read from [fd] to tell.
bool HOST_IsKernelFile(int fd);

// Gives standard output one large buffer; call before any output.
void HOST_InitOutput();

// The first call of both binaries, before anything else; [name] ("progsvm",
// "progstool") begins the line of a failed output. Opens /dev/null on each
// closed standard descriptor and sets up standard output so that a write or
// flush that fails, at any time and at exit, ends the process with status 1
// and one line on standard error naming the cause. Output sent to a
// descriptor 1 that was closed at start-up fails likewise.
void HOST_StartProcess(const char* name);

// Whether descriptor 0 was closed when HOST_StartProcess ran (it reads
// /dev/null since): a tool that reads standard input as its input refuses it.
bool HOST_InputClosedAtStart();
// Whether descriptor 1 was closed when HOST_StartProcess ran: a tool that
// writes there itself refuses it, as the standard output stream does.
bool HOST_OutputClosedAtStart();

// While set, HOST_WriteOutput drops what it is given: a tool that replays a
// recorded run sets it so that nothing is printed twice (it flushes
// standard output before it sets it and before it clears it).
extern bool host_output_muted;

// Writes [size] bytes of [data] to descriptor 1 in full; a failure ends the
// process as HOST_StartProcess describes. Nothing while host_output_muted.
void HOST_WriteOutput(const char* data, size_t size);

// Prints "NAME: standard output: CAUSE" ([error]'s text) on standard error
// and ends the process with status 1.
[[noreturn]] void HOST_OutputFailed(int error);

// Fills argument_text from [count] free arguments [words], each followed by
// one blank; refuses arguments that do not fit.
void HOST_BuildArgumentText(int count, char** words);
