package io.nerio.agent.message;

import io.nerio.agent.message.RecordJob.MissingTopic;
import io.nerio.agent.message.RecordJob.RecordFailure;
import io.nerio.agent.message.RecordJob.RecordPlace;
import java.util.List;
import java.util.Map;

/**
 * What a redrive would do, read without writing: how many records go to each topic, and the records that name a
 * missing topic or have no such header (the first 1,000 of each, with their totals). {@code failures}: listed
 * records that do not exist. {@code scanned}: records read; {@code records}: those of the selection among them.
 * {@code end}: END_OF_RANGE, LIMIT or MAX_SCANNED as for a search, or TIME_LIMIT when the dry run's time ran out
 * first (the counts are then those of the records read so far).
 */
public record RedrivePreview(
    Map<String, Long> targets,
    List<MissingTopic> missingTopic,
    long missingTopicTotal,
    List<RecordPlace> noHeader,
    long noHeaderTotal,
    List<RecordFailure> failures,
    long scanned,
    long records,
    String end) {}
