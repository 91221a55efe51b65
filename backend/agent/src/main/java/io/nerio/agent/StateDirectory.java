package io.nerio.agent;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;

/**
 * The agent's data folder, locked for the lifetime of the process so that two agents never write the same
 * store. The lock is an OS file lock: it goes away with the process, however the process ends.
 */
public final class StateDirectory {
  /**
   * Every folder this process has locked. An unreachable lock's channel is closed by the garbage collector, and
   * closing it drops the lock, so the locks are kept reachable here for the rest of the process.
   */
  private static final List<FileLock> HELD = new CopyOnWriteArrayList<>();

  private final Path path;

  private StateDirectory(Path path) {
    this.path = path;
  }

  public Path path() {
    return path;
  }

  public static StateDirectory open(Path dir) {
    if (Files.exists(dir) && !Files.isDirectory(dir)) {
      throw unusable(dir, "it is not a folder", null);
    }
    try {
      if (!Files.isDirectory(dir)) {
        if (posix()) {
          Files.createDirectories(dir, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        } else {
          Files.createDirectories(dir);
        }
      }
    } catch (IOException | RuntimeException e) {
      throw unusable(dir, "it cannot be created (" + describe(e) + ")", e);
    }
    if (!Files.isDirectory(dir)) {
      throw unusable(dir, "it is not a folder", null);
    }
    if (!Files.isWritable(dir)) {
      throw unusable(dir, "it is not writable", null);
    }

    Path lockFile = dir.resolve("agent.lock");
    FileChannel channel;
    try {
      channel = FileChannel.open(lockFile, StandardOpenOption.CREATE, StandardOpenOption.READ, StandardOpenOption.WRITE);
    } catch (IOException e) {
      throw unusable(dir, "its lock file cannot be opened (" + describe(e) + ")", e);
    }
    FileLock lock;
    try {
      lock = channel.tryLock();
    } catch (OverlappingFileLockException e) {
      lock = null;
    } catch (IOException e) {
      closeQuietly(channel);
      throw unusable(dir, "it cannot be locked (" + describe(e) + ")", e);
    }
    if (lock == null) {
      closeQuietly(channel);
      throw new StartupFailure(StartupFailure.STATE_LOCKED, "locked",
          "Another Nerio agent is already running with the data folder " + dir + ".");
    }
    try {
      // The pid in the lock file only helps a person find the other agent.
      channel.truncate(0);
      channel.write(ByteBuffer.wrap((ProcessHandle.current().pid() + "\n").getBytes(StandardCharsets.US_ASCII)), 0);
    } catch (IOException ignored) {
      // the lock is what matters
    }
    HELD.add(lock);
    return new StateDirectory(dir);
  }

  static boolean posix() {
    return FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
  }

  private static StartupFailure unusable(Path dir, String why, Throwable cause) {
    return new StartupFailure(StartupFailure.UNRECOVERABLE, "state",
        "The agent cannot use its data folder " + dir + ": " + why + ".", cause);
  }

  private static String describe(Throwable e) {
    String message = e.getMessage();
    return e.getClass().getSimpleName() + (message == null ? "" : ": " + message);
  }

  private static void closeQuietly(FileChannel channel) {
    try {
      channel.close();
    } catch (IOException ignored) {
      // nothing to do
    }
  }
}
