"""What the atlas checks share: running a program (under an emulator such as
Wine, when given), making the test quests and reading an atlas's description."""

import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from program_runs import Program  # noqa: E402,F401 (the atlas checks take it from here)

DESCRIPTION_START = "window.cartoluxAtlas = "


def read_written_description(folder):
    """The object quest.js gives window.cartoluxAtlas, as written: each
    DMap's and map's picture named by its place in `pictures`."""
    text = (Path(folder) / "quest.js").read_text(encoding="utf-8")
    start = text.index(DESCRIPTION_START) + len(DESCRIPTION_START)
    return json.loads(text[start:].rstrip().rstrip(";"))


def read_description(folder):
    """The description as the page reads it: each DMap's and map's picture
    put in its place (the DMaps that share one, the same object)."""
    description = read_written_description(folder)
    for entry in description["dmaps"] + description["maps"]:
        if entry["picture"] is not None:
            entry["picture"] = description["pictures"][entry["picture"]]
    return description


def make_quests(writer, demo_maker, folder):
    """The demo quest and the atlas test quests, written into `folder`."""
    folder.mkdir(parents=True, exist_ok=True)
    done = demo_maker.run(demo_maker.path(folder / "demo.qsu"))
    assert done.returncode == 0, done.stderr
    done = writer.run(writer.path(folder))
    assert done.returncode == 0, done.stderr
    return {name: folder / (name + ".qsu") for name in ("demo", "odd-names", "no-dmaps", "empty",
                                                  "many-dmaps", "wide", "what-where", "many-items")}


def write_atlas(cli, quest, folder, *options):
    done = cli.run("atlas", cli.path(quest), "--output-dir", cli.path(folder), *options)
    assert done.returncode == 0, f"atlas {quest}: {done.returncode}\n{done.stdout}{done.stderr}"
    return read_description(folder)


SCHEMA_PATH = Path(__file__).resolve().parents[2] / "atlas" / "web" / "quest-schema.json"


def read_schema():
    return json.loads(SCHEMA_PATH.read_text(encoding="utf-8"))


def resolve(schema, root):
    """`schema` with its $ref (only "#/$defs/NAME" is used) followed."""
    while "$ref" in schema:
        schema = root["$defs"][schema["$ref"].removeprefix("#/$defs/")]
    return schema


TYPES = {
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "string": lambda v: isinstance(v, str),
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "boolean": lambda v: isinstance(v, bool),
    "null": lambda v: v is None,
}


def schema_errors(value, schema, root, where="quest.js"):
    """What in `value` the schema does not allow, one line per fault. Knows
    the keywords quest-schema.json uses and refuses any other, so that the
    schema cannot say more than this check holds."""
    schema = resolve(schema, root)
    known = {"$schema", "title", "description", "x-page-names", "type", "const", "enum",
             "properties", "required", "additionalProperties", "items", "oneOf", "minimum",
             "maximum", "pattern", "propertyNames", "$defs"}
    unknown = set(schema) - known
    assert not unknown, f"{where}: the schema uses {sorted(unknown)}, which this check does not know"
    if "oneOf" in schema:
        matching = [s for s in schema["oneOf"] if not schema_errors(value, s, root, where)]
        if len(matching) != 1:
            return [f"{where}: matches {len(matching)} of its {len(schema['oneOf'])} forms"]
        return []
    if "type" in schema and not TYPES[schema["type"]](value):
        return [f"{where}: {value!r} is not of type {schema['type']}"]
    errors = []
    if "const" in schema and (value != schema["const"] or type(value) != type(schema["const"])):
        errors.append(f"{where}: {value!r} is not {schema['const']!r}")
    if "enum" in schema and value not in schema["enum"]:
        errors.append(f"{where}: {value!r} is not one of {schema['enum']}")
    if "minimum" in schema and value < schema["minimum"]:
        errors.append(f"{where}: {value} is below {schema['minimum']}")
    if "maximum" in schema and value > schema["maximum"]:
        errors.append(f"{where}: {value} is above {schema['maximum']}")
    if "pattern" in schema and not re.search(schema["pattern"], value):
        errors.append(f"{where}: {value!r} does not match {schema['pattern']}")
    if isinstance(value, dict):
        properties = schema.get("properties", {})
        errors += [f"{where}: {name} is missing" for name in schema.get("required", [])
                   if name not in value]
        others = schema.get("additionalProperties", True)
        if others is False:
            errors += [f"{where}: {name} is not in the schema" for name in value
                       if name not in properties]
        for name, member in value.items():
            if "propertyNames" in schema:
                errors += schema_errors(name, schema["propertyNames"], root, f"{where} (the name {name!r})")
            if name in properties:
                errors += schema_errors(member, properties[name], root, f"{where}.{name}")
            elif isinstance(others, dict):
                errors += schema_errors(member, others, root, f"{where}.{name}")
    if isinstance(value, list) and "items" in schema:
        for index, member in enumerate(value):
            errors += schema_errors(member, schema["items"], root, f"{where}[{index}]")
    return errors


def find_controls(driver, role, name):
    """The elements the browser's accessibility tree gives `role` and the
    accessible name `name` (a string, or a compiled pattern the name matches
    from its start), as a screen reader finds them; what is hidden is not in
    it. Through the browser's DevTools protocol (Chromium only)."""
    root = driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
    query = {"nodeId": root, "role": role}
    if isinstance(name, str):
        query["accessibleName"] = name
    nodes = driver.execute_cdp_cmd("Accessibility.queryAXTree", query)["nodes"]
    found = []
    for node in nodes:
        shown_name = node.get("name", {}).get("value", "")
        if node.get("ignored") or "backendDOMNodeId" not in node:
            continue
        if not isinstance(name, str) and not name.match(shown_name):
            continue
        handle = driver.execute_cdp_cmd("DOM.resolveNode", {"backendNodeId": node["backendDOMNodeId"]})
        driver.execute_cdp_cmd("Runtime.callFunctionOn", {
            "objectId": handle["object"]["objectId"],
            "functionDeclaration": "function () { (window.__foundControls = window.__foundControls || []).push(this); }"})
    return driver.execute_script("const found = window.__foundControls || []; delete window.__foundControls;"
                                 "return found;")


def control(driver, role, name):
    """The one element of `role` named `name` (see find_controls)."""
    found = find_controls(driver, role, name)
    if len(found) != 1:
        raise AssertionError(f"{len(found)} controls of role {role} named {name!r}, not one")
    return found[0]
