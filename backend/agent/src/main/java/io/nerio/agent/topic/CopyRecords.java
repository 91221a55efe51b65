package io.nerio.agent.topic;

import com.fasterxml.jackson.databind.ObjectMapper;
import io.nerio.agent.store.AtomicFile;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Instant;
import java.util.List;
import java.util.function.Supplier;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The topic copies of the data folder: one JSON file, replaced atomically on every start, end and progress note
 * of a copy, so that a copy the agent was killed during can be shown and resumed at the next start.
 */
final class CopyRecords {
  private static final Logger log = LoggerFactory.getLogger(CopyRecords.class);
  static final String FILE_NAME = "topic-copies.json";

  /** One copy as saved: what it reads, where the target stood when it began, and how far it got. */
  record Saved(String id, String clusterId, String source, String target, long sequence, Instant startedAt,
      Instant finishedAt, String state, String error, long copied, long total, int sourcePartitions,
      int targetPartitions, boolean targetHadRecords, List<SavedPartition> partitions) {}

  /** A source partition's range, and the target partition's end offset when the copy began (null: unknown). */
  record SavedPartition(int partition, long from, long until, Long targetBase) {}

  record Contents(int version, List<Saved> copies) {}

  private final Path file;
  private final ObjectMapper json;

  CopyRecords(Path dir, ObjectMapper json) {
    this.file = dir.resolve(FILE_NAME);
    this.json = json;
  }

  /** The saved copies; a file that cannot be read is set aside (never lost) and the agent starts without it. */
  List<Saved> load() {
    try {
      AtomicFile.removeLeftovers(file);
      if (!Files.exists(file)) {
        return List.of();
      }
      Contents read = json.readValue(file.toFile(), Contents.class);
      return read.copies() == null ? List.of() : read.copies();
    } catch (IOException | RuntimeException e) {
      Path aside = file.resolveSibling(FILE_NAME + ".unreadable");
      log.warn("the saved topic copies in {} cannot be read ({}); moved to {}", file, e.getMessage(), aside);
      try {
        Files.move(file, aside, StandardCopyOption.REPLACE_EXISTING);
      } catch (IOException moveFailed) {
        log.warn("could not move {} aside: {}", file, moveFailed.getMessage());
      }
      return List.of();
    }
  }

  /** Takes the copies and writes them under one lock, so an older picture never replaces a newer one. */
  synchronized void save(Supplier<List<Saved>> copies) {
    try {
      AtomicFile.write(file, json.writeValueAsBytes(new Contents(1, copies.get())));
    } catch (IOException e) {
      log.warn("could not save the topic copies to {}: {}", file, e.getMessage());
    }
  }
}
