/*
 * Keeps CPUs from halting without taking them from anyone: one thread per
 * CPU named, pinned there at idle priority (SCHED_IDLE, else nice 19), each
 * in a busy loop that any other thread of the CPU preempts at once. The
 * benchmark stops and continues it with SIGSTOP and SIGCONT; it ends with
 * the thread that started it.
 *
 *   cpu_spinner CPU...
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

/* No PAUSE in the loop: under a hypervisor a long run of them looks like a
 * spinning lock and makes the virtual CPU yield. */
static void* Spin(void* cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET((int)(long)cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    perror("cpu_spinner: sched_setaffinity");
    exit(1);
  }
  const struct sched_param none = {0};
  if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) setpriority(PRIO_PROCESS, 0, 19);
  for (volatile unsigned long turns = 0;; ++turns) {
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: cpu_spinner CPU...\n");
    return 2;
  }
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return 0;
  for (int i = 2; i < argc; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, NULL, Spin, (void*)(long)atoi(argv[i])) != 0) {
      fprintf(stderr, "cpu_spinner: no thread for CPU %s\n", argv[i]);
      return 1;
    }
  }
  Spin((void*)(long)atoi(argv[1]));
  return 0;
}
