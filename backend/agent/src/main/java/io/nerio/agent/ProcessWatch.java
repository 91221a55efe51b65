package io.nerio.agent;

import java.io.IOException;
import java.io.InputStream;
import java.util.Optional;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/** Ends the agent when the shell that launched it is gone. */
final class ProcessWatch {
  private static final Logger log = LoggerFactory.getLogger(ProcessWatch.class);
  private static final long PARENT_POLL_MS = 500;

  private ProcessWatch() {}

  static void start(AgentSettings settings) {
    if (settings.exitOnStdinClose()) {
      daemon("stdin-watch", () -> {
        InputStream in = System.in;
        byte[] buffer = new byte[256];
        try {
          while (in.read(buffer) >= 0) {
            // the shell writes nothing; anything that arrives is ignored
          }
          log.info("standard input closed; exiting");
        } catch (IOException e) {
          log.info("standard input failed ({}); exiting", e.getMessage());
        }
        System.exit(0);
      });
    }
    settings.parentPid().ifPresent(pid -> daemon("parent-watch", () -> {
      Optional<ProcessHandle> parent = ProcessHandle.of(pid);
      while (parent.map(ProcessHandle::isAlive).orElse(false)) {
        try {
          Thread.sleep(PARENT_POLL_MS);
        } catch (InterruptedException e) {
          return;
        }
      }
      log.info("parent process {} is gone; exiting", pid);
      System.exit(0);
    }));
  }

  private static void daemon(String name, Runnable body) {
    Thread thread = new Thread(body, name);
    thread.setDaemon(true);
    thread.start();
  }
}
