// How the DLL's entry point tells process_exit.cc of its detach.
#ifndef PLATFORM_WIN_PROCESS_EXIT_NOTICE_H_
#define PLATFORM_WIN_PROCESS_EXIT_NOTICE_H_

// Called at DLL_PROCESS_DETACH, before the DLL's static objects go;
// processExits is the loader's word that the process is ending.
void NoteProcessDetach(bool processExits);

#endif  // PLATFORM_WIN_PROCESS_EXIT_NOTICE_H_
