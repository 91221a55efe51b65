package io.nerio.agent.store;

import com.fasterxml.jackson.databind.JavaType;
import com.fasterxml.jackson.databind.JsonNode;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.node.ObjectNode;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;
import java.util.function.Supplier;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

/**
 * The background jobs of one kind in the data folder: one JSON file {@code {"version": 1, "<field>": [...]}},
 * replaced atomically on every save, so that jobs the agent was stopped during can be shown at the next start.
 */
public final class SavedJobs<T> {
  private static final Logger log = LoggerFactory.getLogger(SavedJobs.class);

  private final Path file;
  private final String field;
  private final ObjectMapper json;
  private final JavaType listType;

  public SavedJobs(Path dir, String fileName, String field, Class<T> type, ObjectMapper json) {
    this.file = dir.resolve(fileName);
    this.field = field;
    this.json = json;
    this.listType = json.getTypeFactory().constructCollectionType(List.class, type);
  }

  /** The saved jobs; a file that cannot be read is set aside (never lost) and the agent starts without it. */
  public List<T> load() {
    try {
      AtomicFile.removeLeftovers(file);
      if (!Files.exists(file)) {
        return List.of();
      }
      JsonNode jobs = json.readTree(file.toFile()).get(field);
      return jobs == null || jobs.isNull() ? List.of() : json.convertValue(jobs, listType);
    } catch (IOException | RuntimeException e) {
      Path aside = file.resolveSibling(file.getFileName() + ".unreadable");
      log.warn("the saved jobs in {} cannot be read ({}); moved to {}", file, e.getMessage(), aside);
      try {
        Files.move(file, aside, StandardCopyOption.REPLACE_EXISTING);
      } catch (IOException moveFailed) {
        log.warn("could not move {} aside: {}", file, moveFailed.getMessage());
      }
      return List.of();
    }
  }

  /** Takes the jobs and writes them under one lock, so an older picture never replaces a newer one. */
  public synchronized void save(Supplier<List<T>> jobs) {
    try {
      ObjectNode contents = json.createObjectNode();
      contents.put("version", 1);
      contents.set(field, json.valueToTree(jobs.get()));
      AtomicFile.write(file, json.writeValueAsBytes(contents));
    } catch (IOException | RuntimeException e) {
      log.warn("could not save the jobs to {}: {}", file, e.getMessage());
    }
  }
}
